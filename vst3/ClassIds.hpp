// The 16-byte VST3 class identifiers. Hosts find the plug-in in saved projects by these
// bytes, so they are built byte by byte (never from machine words): the same raw bytes
// on every platform and byte order.
#pragma once

#include "PluginIds.hpp"

#include <array>
#include <cstdint>

namespace quorvel::vst3 {

using ClassId = std::array<uint8_t, 16>;

// "DPF ", a four-character role tag, the unique id least significant byte first, then
// the brand id's four characters in order.
constexpr ClassId makeClassId(const char (&role)[5]) noexcept
{
    return ClassId{
        'D', 'P', 'F', ' ',
        static_cast<uint8_t>(role[0]), static_cast<uint8_t>(role[1]),
        static_cast<uint8_t>(role[2]), static_cast<uint8_t>(role[3]),
        static_cast<uint8_t>(kUniqueId & 0xFF), static_cast<uint8_t>((kUniqueId >> 8) & 0xFF),
        static_cast<uint8_t>((kUniqueId >> 16) & 0xFF), static_cast<uint8_t>((kUniqueId >> 24) & 0xFF),
        static_cast<uint8_t>(kBrandIdText[0]), static_cast<uint8_t>(kBrandIdText[1]),
        static_cast<uint8_t>(kBrandIdText[2]), static_cast<uint8_t>(kBrandIdText[3]),
    };
}

constexpr ClassId kAudioModuleClassId = makeClassId("clas");
constexpr ClassId kControllerClassId = makeClassId("ctrl");
constexpr ClassId kComponentId = makeClassId("comp");
constexpr ClassId kProcessorId = makeClassId("proc");
constexpr ClassId kViewId = makeClassId("view");

static_assert(kAudioModuleClassId[8] == 0x73 && kAudioModuleClassId[11] == 0x51,
              "the unique id goes in least significant byte first");

} // namespace quorvel::vst3
