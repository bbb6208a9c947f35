// The entry of the JACK standalone program. The kit's program behind it (its JACK wrapper,
// compiled with its main renamed to hestranKitJackMain, see plugin/CMakeLists.txt) reads
// no options and, without an X display, prints its assertions and then busy-waits for ever.
// So the command line and the display are checked here first; only a run that can work is
// handed over.
#include "plugin/DistrhoPluginInfo.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int hestranKitJackMain(int argc, char* argv[]);

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 1;

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to,
                 "usage: %s [--help | --version | embed WINDOW-ID]\n"
                 "\n"
                 "%s as a JACK program: two audio inputs and two audio outputs on the\n"
                 "running JACK server (the default one, or the one JACK_DEFAULT_SERVER names),\n"
                 "and the editor in a window of its own on the X display that DISPLAY names.\n"
                 "Connect its ports with any JACK patchbay. It ends when its window is closed,\n"
                 "or on Ctrl-C.\n"
                 "\n"
                 "  --help          print this text\n"
                 "  --version       print the version\n"
                 "  embed WINDOW-ID show the editor inside the X window WINDOW-ID (for hosts that\n"
                 "                  embed it)\n",
                 program, DISTRHO_PLUGIN_NAME);
}

bool isWindowId(const char* text)
{
    if (*text == '\0')
        return false;
    char* end = nullptr;
    std::strtoull(text, &end, 0);
    return *end == '\0' && *text != '-';
}

const char* programName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* const program = argc > 0 ? programName(argv[0]) : "QuorvelHestran";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        printUsage(stdout, program);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("%s %s\n", DISTRHO_PLUGIN_NAME, HESTRAN_VERSION_TEXT);
        return 0;
    }
    const bool embedded = argc == 3 && std::strcmp(argv[1], "embed") == 0;
    if (argc > 1 && !embedded)
    {
        std::fprintf(stderr, "%s: unknown argument '%s' (%s --help lists the options)\n", program, argv[1],
                     program);
        return kUsageError;
    }
    if (embedded && !isWindowId(argv[2]))
    {
        std::fprintf(stderr, "%s: embed needs an X window id (a number), not '%s'\n", program, argv[2]);
        return kUsageError;
    }

    // The editor's window needs an X server; the kit cannot run without it.
    const char* const displayName = std::getenv("DISPLAY");
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        if (displayName == nullptr || *displayName == '\0')
            std::fprintf(stderr, "%s: no display: DISPLAY is not set, and the editor window needs an X display\n",
                         program);
        else
            std::fprintf(stderr, "%s: no display: cannot open the X display \"%s\" for the editor window\n", program,
                         displayName);
        return kNoDisplay;
    }
    XCloseDisplay(display);

    return hestranKitJackMain(argc, argv);
}
