// hestran-screenshot: a picture of the editor without a plug-in host. It opens the editor on
// the current X display, lets it draw, reads the window and writes a PNG file.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" hestran-screenshot docs/editor.png --size 780x520
#include "tools/screenshot/EditorCapture.hpp"
#include "tools/screenshot/PngFile.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: hestran-screenshot OUT.png [--size WIDTHxHEIGHT]\n"
    "Opens the Quorvel Hestran editor on the current X display (DISPLAY), draws it once and\n"
    "writes the window as a PNG picture. Without a desktop, run it under an X server such as\n"
    "  xvfb-run -a -s \"-screen 0 1600x1200x24\" hestran-screenshot editor.png\n"
    "The size defaults to the editor's own 780x520; it must be at least 600x400 and at most\n"
    "3840x2560.\n";

// Width and height are written only after every check has passed, so a refused text leaves the
// caller's values as they were.
bool parseSize(const char* text, uint32_t& width, uint32_t& height)
{
    unsigned w = 0;
    unsigned h = 0;
    char trailing = 0;
    // The %c catches anything after the height: 780x520 converts two items, 780x520px three and
    // 780 only one, so exactly two means a complete size.
    if (std::sscanf(text, "%ux%u%c", &w, &h, &trailing) != 2)
        return false;
    if (w < 600 || h < 400 || w > 3840 || h > 2560)
        return false;
    width = w;
    height = h;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output;
    uint32_t width = 780;
    uint32_t height = 520;
    for (int i = 1; i < argc; ++i)
    {
        // Arguments are handled in order, so help is printed only if no earlier argument was
        // refused.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--size") == 0)
        {
            // The count is tested first, so parseSize is not called when --size comes last. A
            // repeated --size replaces the earlier one.
            if (i + 1 >= argc || !parseSize(argv[i + 1], width, height))
            {
                std::fprintf(stderr, "hestran-screenshot: --size needs WIDTHxHEIGHT, from 600x400 to 3840x2560\n");
                return 2;
            }
            ++i;
            continue;
        }
        // Refuses unknown options and a second file name. An output name that begins with a dash
        // needs a path in front, such as ./-a.png.
        if (argv[i][0] == '-' || !output.empty())
        {
            std::fprintf(stderr, "hestran-screenshot: unexpected argument '%s'\n\n%s", argv[i], kUsage);
            return 2;
        }
        output = argv[i];
    }
    if (output.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    try
    {
        quorvel::capture::EditorCapture editor(width, height);
        // readRgb uses the editor's own size while writePng checks against the requested one, so
        // the two must agree before the picture is taken.
        if (editor.width() != width || editor.height() != height)
        {
            std::fprintf(stderr, "hestran-screenshot: the editor window came out %ux%u instead of %ux%u\n",
                         editor.width(), editor.height(), width, height);
            return 1;
        }
        const std::string error = quorvel::capture::writePng(output, editor.readRgb(), width, height);
        if (!error.empty())
        {
            std::fprintf(stderr, "hestran-screenshot: %s\n", error.c_str());
            return 1;
        }
    }
    catch (const std::exception& e)
    {
        // A missing display or unreadable pixels arrive here as exceptions, after the editor has
        // been destroyed. Failures at run time return 1, command line errors 2.
        std::fprintf(stderr, "hestran-screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
