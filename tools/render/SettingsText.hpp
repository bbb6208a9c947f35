// What the renderer tells the user about the settings it applies: one line naming the
// program or preset and the values --set changed, and a note for each value it clamped.
#pragma once

#include "tools/render/CommandLine.hpp"
#include "tools/render/PresetSettings.hpp"

#include <cstdint>
#include <string>

namespace quorvel::render {

// A control's value as a person reads it: "80 %", "-3.5 dB", "on" for the bypass.
std::string valueWithUnit(uint32_t index, float value);

// "mix=150 is above 100 %; using 100 %" for a value outside the control's range, as the
// processor clamps it; empty for a value inside it.
std::string clampNotice(uint32_t index, float value);

// "program 02 - Graves y 808; improve 80 %, output -3.5 dB": what starts the render (a
// program, a preset or the defaults), then each control --set changed with the value the
// processor holds, once per control in the order first given. preset is the loaded --preset
// file, or nullptr.
std::string describeSettings(const RenderRequest& request, const PresetSettings* preset);

// For a preset that set no control (its state names none of this plug-in's controls): a
// warning that says so; empty otherwise.
std::string presetWarning(const RenderRequest& request, const PresetSettings& preset);

} // namespace quorvel::render
