// Writes 8-bit RGB pixels as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::capture {

// Returns an empty text on success, otherwise what went wrong, for a person to read.
std::string writePng(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

} // namespace quorvel::capture
