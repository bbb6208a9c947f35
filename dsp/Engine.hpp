// The engine's three operations on its record. Standard headers only: the engine builds,
// runs and is tested without the plug-in kit.
#pragma once

#include "dsp/EngineState.hpp"

namespace quorvel {

// Clamps the rate (not finite or outside 8000 .. 384000 Hz becomes 48000), derives every
// coefficient, resets all running state, sets smoothed to target and designs the bands.
void prepare(EngineState& state, double sampleRate) noexcept;

// Designs the high-pass, mud and presence pairs from the smoothed improve and definition
// and the current mud cut; skips when neither the cut nor the presence key has moved.
void designBandFilters(EngineState& state) noexcept;

// Runs the chain over one block. Inputs and outputs may alias. channels is 1 or 2; with 1
// the single input feeds both internal lanes and only outputs[0] is written. Raises the
// four meters to the block maxima without clearing them first. One indirect call to the copy
// of the chain chosen at load (dsp/EnginePath.hpp); every copy gives the same bytes.
void process(EngineState& state, const float* const* inputs, float* const* outputs,
             uint32_t frames, uint32_t channels) noexcept;

} // namespace quorvel
