// The plug-in's two four-character codes, the single place every format binding reads them
// from. Hosts find saved projects by identifiers built from these: never change them.
#pragma once

#include <cstdint>

namespace quorvel {

// Packs four characters with the first one in the most significant byte.
constexpr uint32_t fourCharCode(const char (&code)[5]) noexcept
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24)
         | (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16)
         | (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8)
         | static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr char kUniqueIdText[5] = "QvHs";
constexpr char kBrandIdText[5] = "Qvrl";
constexpr uint32_t kUniqueId = fourCharCode(kUniqueIdText);  // 0x51764873 = 1366706291
constexpr uint32_t kBrandId = fourCharCode(kBrandIdText);

static_assert(kUniqueId == 1366706291u, "the unique id is part of every saved project");

} // namespace quorvel
