// process() is one indirect call to the copy of the chain chosen when the engine is loaded.
// The pointer starts at the baseline (constant initialisation, before any code of the
// program or module runs), and is moved to the widest copy the processor runs, or to the
// one HESTRAN_ENGINE_PATH names, by this file's dynamic initialiser; so a call made during
// another file's initialisation still runs a valid copy, with the same bytes. The audio
// path reads the pointer with a relaxed atomic load, a plain move on x86-64: no lock, no
// allocation, no system call.
#include "dsp/Engine.hpp"
#include "dsp/EnginePath.hpp"
#include "dsp/ProcessorFeatures.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quorvel {

using ProcessFunction = void (*)(EngineState&, const float* const*, float* const*, uint32_t, uint32_t) noexcept;

namespace baseline {
void process(EngineState& state, const float* const* inputs, float* const* outputs, uint32_t frames,
             uint32_t channels) noexcept;
}
#ifdef QUORVEL_AVX2_PATH
namespace avx2 {
void process(EngineState& state, const float* const* inputs, float* const* outputs, uint32_t frames,
             uint32_t channels) noexcept;
}
#endif

namespace {

struct PathEntry
{
    EnginePath path;
    const char* name;
    ProcessFunction run; // nullptr: this build has no such copy
};

// Widest last; indexed by EnginePath.
constexpr PathEntry kPathTable[] = {
    {EnginePath::kBaseline, "baseline", baseline::process},
#ifdef QUORVEL_AVX2_PATH
    {EnginePath::kAvx2, "avx2", avx2::process},
#else
    {EnginePath::kAvx2, "avx2", nullptr},
#endif
};
static_assert(sizeof kPathTable / sizeof kPathTable[0] == sizeof kEnginePaths / sizeof kEnginePaths[0],
              "one row per engine path");

const PathEntry& entryOf(const EnginePath path) noexcept
{
    const auto index = static_cast<size_t>(path);
    return kPathTable[index < sizeof kPathTable / sizeof kPathTable[0] ? index : 0];
}

bool available(const EnginePath path) noexcept
{
    const PathEntry& entry = entryOf(path);
    if (entry.path != path || entry.run == nullptr)
        return false;
    return path == EnginePath::kBaseline || (path == EnginePath::kAvx2 && processorRunsAvx2());
}

EnginePath widestAvailable() noexcept
{
    EnginePath widest = EnginePath::kBaseline;
    for (const PathEntry& entry : kPathTable)
        if (available(entry.path))
            widest = entry.path;
    return widest;
}

// The path the environment names if it is available, the baseline if it is not; the widest
// when the variable is unset or names no path.
EnginePath pathAtLoad() noexcept
{
    const char* const named = std::getenv("HESTRAN_ENGINE_PATH");
    if (named != nullptr)
        for (const PathEntry& entry : kPathTable)
            if (std::strcmp(named, entry.name) == 0)
                return available(entry.path) ? entry.path : EnginePath::kBaseline;
    return widestAvailable();
}

std::atomic<ProcessFunction> chosenProcess{baseline::process};

// Runs once at load: the choice the pointer keeps unless a test forces another.
const bool chosenAtLoad = [] {
    chosenProcess.store(entryOf(pathAtLoad()).run, std::memory_order_relaxed);
    return true;
}();

} // namespace

void process(EngineState& state, const float* const* inputs, float* const* outputs, uint32_t frames,
             uint32_t channels) noexcept
{
    chosenProcess.load(std::memory_order_relaxed)(state, inputs, outputs, frames, channels);
}

const char* engineProcessPathName(const EnginePath path) noexcept
{
    return entryOf(path).name;
}

bool engineProcessPathAvailable(const EnginePath path) noexcept
{
    return available(path);
}

EnginePath engineProcessPath() noexcept
{
    const ProcessFunction running = chosenProcess.load(std::memory_order_relaxed);
    for (const PathEntry& entry : kPathTable)
        if (entry.run == running)
            return entry.path;
    return EnginePath::kBaseline;
}

EnginePath forceEngineProcessPath(const EnginePath path) noexcept
{
    const EnginePath used = available(path) ? path : EnginePath::kBaseline;
    chosenProcess.store(entryOf(used).run, std::memory_order_relaxed);
    return engineProcessPath();
}

} // namespace quorvel
