// Which compiled copy of the per-frame chain process() runs. The chain is compiled once for
// every x86-64 processor (SSE2) and once more for processors with AVX2 (three-operand VEX
// instructions, no FMA); both give the same bytes. The widest copy the processor runs is
// chosen when the engine is loaded, or the one the environment variable HESTRAN_ENGINE_PATH
// names (baseline or avx2), so that tests and benchmarks can run each of them.
#pragma once

#include <cstdint>

namespace quorvel {

enum class EnginePath : uint8_t
{
    kBaseline,
    kAvx2,
};

constexpr EnginePath kEnginePaths[] = {EnginePath::kBaseline, EnginePath::kAvx2};

// "baseline" or "avx2", as HESTRAN_ENGINE_PATH spells them.
const char* engineProcessPathName(EnginePath path) noexcept;

// True when this build holds the path and this processor (and its system, which must save
// the wide registers) can run it. The baseline is always available.
bool engineProcessPathAvailable(EnginePath path) noexcept;

// The path process() runs now, read from the very pointer that process() calls through.
EnginePath engineProcessPath() noexcept;

// From now on process() runs path, or the baseline when path is not available; returns the
// path now in use. For tests and benchmarks, while no process() call is under way.
EnginePath forceEngineProcessPath(EnginePath path) noexcept;

} // namespace quorvel
