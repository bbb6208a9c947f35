// The engine's speed on one core: frames per second and the real-time factor at 48 kHz for
// one stereo instance, the fast engine on each of its paths (the baseline, and AVX2 where the
// processor has it) and the reference chain it must equal (tests/dsp/reference) in the same
// run, in blocks of 512 and of 32 frames; the ratios are printed at the end.
//
//   Music      the demo beat at the default settings
//   Worst      every amount and improve at 100, the beat 12 dB hotter so the peak control
//              works on nearly every frame
//   Silence    digital silence long after a loud burst, when every decaying state would sit
//              in the subnormal range without the engine's flush
#include "dsp/Engine.hpp"
#include "dsp/EnginePath.hpp"
#include "tests/dsp/reference/ReferenceProcess.hpp"
#include "tools/render/DemoBeat.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

constexpr double kRate = 48000.0;
constexpr size_t kSilenceStart = 48000 * 31;

using ProcessFunction = void (*)(EngineState&, const float* const*, float* const*, uint32_t, uint32_t) noexcept;

struct Planar
{
    std::vector<float> left, right;
};

Planar demoBeat(float gain)
{
    const std::vector<float> interleaved = render::makeDemoBeat();
    Planar p;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
    {
        p.left.push_back(interleaved[i] * gain);
        p.right.push_back(interleaved[i + 1] * gain);
    }
    return p;
}

EngineParams fullTreatment()
{
    EngineParams p;
    p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    return p;
}

const Planar& music()
{
    static const Planar beat = demoBeat(1.0f);
    return beat;
}

const Planar& hot()
{
    static const Planar beat = demoBeat(3.98f);
    return beat;
}

// One second of the hot beat, then 40 s of silence; timing starts after 30 s of it, when
// the 250 ms releases and the filter tails have decayed below the normal float range.
const Planar& burstThenSilence()
{
    static const Planar input = [] {
        Planar p = demoBeat(3.98f);
        p.left.resize(48000);
        p.right.resize(48000);
        p.left.resize(48000 * 41, 0.0f);
        p.right.resize(48000 * 41, 0.0f);
        return p;
    }();
    return input;
}

// Frames per second of the last run of each benchmark, for the ratios.
std::map<std::string, double>& ratesByName()
{
    static std::map<std::string, double> rates;
    return rates;
}

// The reference chain, or the fast engine on the path named; a path the processor lacks runs
// the baseline, and its rate is left out of the ratios.
struct Chain
{
    ProcessFunction run;
    bool fast;
    EnginePath path;
};
const Chain kReference{reference::referenceProcess, false, EnginePath::kBaseline};
const Chain kBaseline{process, true, EnginePath::kBaseline};
const Chain kAvx2{process, true, EnginePath::kAvx2};

void runCase(benchmark::State& state, const std::string& name, const Chain& chain, const EngineParams& params,
             const Planar& input, uint32_t block, size_t restart)
{
    // The path is forced here, outside the timed loop: process() itself only calls through
    // the dispatcher's pointer, as in the plug-in.
    const bool pathRuns = !chain.fast || forceEngineProcessPath(chain.path) == chain.path;
    const ProcessFunction run = chain.run;
    EngineState engine;
    engine.target = params;
    prepare(engine, kRate);
    Planar output{std::vector<float>(block), std::vector<float>(block)};
    size_t position = 0;
    auto step = [&] {
        if (position + block > input.left.size())
            position = restart;
        const float* ins[2] = {input.left.data() + position, input.right.data() + position};
        float* outs[2] = {output.left.data(), output.right.data()};
        engine.meterInPeak = engine.meterOutPeak = engine.meterPeakGr = engine.meterLowGr = 0.0f;
        run(engine, ins, outs, block, 2);
        position += block;
    };
    while (position < restart)
        step();

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        step();
        benchmark::DoNotOptimize(output.left.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
    if (seconds > 0.0 && pathRuns)
        ratesByName()[name] = frames / seconds;
}

#define HESTRAN_ENGINE_CASE(Case, params, input, restart, block)                                  \
    void BM_##Case##_##block##_Baseline(benchmark::State& state)                                  \
    {                                                                                             \
        runCase(state, #Case "/" #block "/Baseline", kBaseline, params, input, block, restart);   \
    }                                                                                             \
    void BM_##Case##_##block##_Avx2(benchmark::State& state)                                      \
    {                                                                                             \
        runCase(state, #Case "/" #block "/Avx2", kAvx2, params, input, block, restart);           \
    }                                                                                             \
    void BM_##Case##_##block##_Reference(benchmark::State& state)                                 \
    {                                                                                             \
        runCase(state, #Case "/" #block "/Reference", kReference, params, input, block, restart); \
    }                                                                                             \
    BENCHMARK(BM_##Case##_##block##_Baseline)->MinTime(1.0);                                      \
    BENCHMARK(BM_##Case##_##block##_Avx2)->MinTime(1.0);                                          \
    BENCHMARK(BM_##Case##_##block##_Reference)->MinTime(1.0)

HESTRAN_ENGINE_CASE(Music, EngineParams{}, music(), 0, 512);
HESTRAN_ENGINE_CASE(Worst, fullTreatment(), hot(), 0, 512);
HESTRAN_ENGINE_CASE(Silence, fullTreatment(), burstThenSilence(), kSilenceStart, 512);
HESTRAN_ENGINE_CASE(Music, EngineParams{}, music(), 0, 32);
HESTRAN_ENGINE_CASE(Worst, fullTreatment(), hot(), 0, 32);
HESTRAN_ENGINE_CASE(Silence, fullTreatment(), burstThenSilence(), kSilenceStart, 32);

void printRatios()
{
    const auto rateOf = [](const std::string& name) {
        const auto found = ratesByName().find(name);
        return found == ratesByName().end() ? 0.0 : found->second;
    };
    std::printf("\nfast engine against the reference chain, and AVX2 against the baseline (frames per second, "
                "same run):\n");
    for (const auto& [name, rate] : ratesByName())
    {
        const std::string::size_type slash = name.rfind('/');
        if (name.compare(slash + 1, std::string::npos, "Reference") != 0)
            continue;
        const std::string base = name.substr(0, slash);
        const double baseline = rateOf(base + "/Baseline"), avx2 = rateOf(base + "/Avx2");
        std::printf("  %-14s reference %6.1fx real time; baseline %6.1fx: ratio %.2f", base.c_str(), rate / kRate,
                    baseline / kRate, baseline / rate);
        if (avx2 > 0.0)
            std::printf("; avx2 %6.1fx: ratio %.2f, %.3f of the baseline's time", avx2 / kRate, avx2 / rate,
                        baseline / avx2);
        std::printf("\n");
    }
    if (!engineProcessPathAvailable(EnginePath::kAvx2))
        std::printf("  (no AVX2 on this processor: its rows ran the baseline and are left out)\n");
    const double silence = rateOf("Silence/512/Baseline"), musicRate = rateOf("Music/512/Baseline");
    if (silence > 0.0 && musicRate > 0.0)
        std::printf("  silence after the burst against music, baseline: %.2f\n", silence / musicRate);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    return 0;
}
