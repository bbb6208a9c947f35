// The five factory programs as CLAP hosts browse them: one preset provider, found through
// the preset-discovery factory, whose presets live inside the plug-in and are loaded by a
// load key through the preset-load extension.
#pragma once

#include "clap/PresetAbi.hpp"

#include <cstdint>

namespace quorvel::clap {

// What clap_entry.get_factory hands out for both the published and the draft id.
const hestran_clap_preset_discovery_factory_t* presetDiscoveryFactory() noexcept;

// The load key of a factory program is its number as the saved state writes it ("0" to
// "4"); anything else names no program.
bool factoryProgramFromLoadKey(const char* loadKey, uint32_t& program) noexcept;

} // namespace quorvel::clap
