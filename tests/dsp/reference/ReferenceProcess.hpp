// The reference chain: the engine's process() as first written, kept as the oracle that the
// fast engine is compared with byte for byte. Same contract as quorvel::process().
#pragma once

#include "dsp/Engine.hpp"

namespace quorvel::reference {

void referenceProcess(EngineState& state, const float* const* inputs, float* const* outputs,
                      uint32_t frames, uint32_t channels) noexcept;

} // namespace quorvel::reference
