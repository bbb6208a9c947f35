/*
 * Checks the buffer's size, then writes the picture through libpng one row at a time. Once the
 * file is open, a failure while writing releases the libpng structs and the file before its text
 * is returned.
 */
#include "tools/screenshot/PngFile.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace quorvel::capture {

std::string writePng(const std::string& path, const std::vector<uint8_t>& rgb, const uint32_t width,
                     const uint32_t height)
{
    if (rgb.size() != static_cast<size_t>(width) * height * 3)
        return "internal error: the picture has the wrong number of pixels";

    FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return "cannot write " + path + ": " + std::strerror(errno);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed; destroying accepts a png that is null.
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return "out of memory while writing " + path;
    }
    // libpng reports errors by jumping back here with a non-zero result, so this stands before the
    // first write.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "cannot write " + path + " (disk full?)";
    }

    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, rgb.data() + static_cast<size_t>(row) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    // Buffered bytes may reach the disk only now, so a failed close is a failed write.
    if (std::fclose(file) != 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace quorvel::capture
