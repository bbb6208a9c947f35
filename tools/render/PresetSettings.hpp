// Settings from a .vstpreset file: the component state inside it, applied to the offline
// host's processor the way the audio component applies a state a host hands it.
#pragma once

#include "state/StateBlock.hpp"
#include "tools/host/OfflineHost.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::render {

struct PresetSettings
{
    std::vector<uint8_t> componentState;  // the preset's state block
    StateReadReport found;                // what the block names: its program, which controls
};

// Reads the file; false with error (naming the file and why) for a preset of another
// plug-in, a damaged file, or one without the component's state.
bool loadPreset(const std::string& path, PresetSettings& preset, std::string& error);

// The program the block names, then each stored control, as setState does. false with
// error when the block itself cannot be read.
bool applyPreset(OfflineHost& host, const PresetSettings& preset, const std::string& path,
                 std::string& error);

} // namespace quorvel::render
