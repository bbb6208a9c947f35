// What the processor this runs on offers beyond the baseline of its architecture.
#pragma once

namespace quorvel {

// True when the processor has AVX2 and the system saves the 256-bit registers on a task
// switch (without that, AVX instructions fault even on a processor that has them).
bool processorRunsAvx2() noexcept;

} // namespace quorvel
