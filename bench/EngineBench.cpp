// The engine's speed on one core: frames per second and the real-time factor at 48 kHz for
// one stereo instance, in blocks of 512 frames.
//
//   music      the demo beat at the default settings
//   worst      every amount and improve at 100, the beat 12 dB hotter so the peak control
//              works on nearly every frame
//   silence    digital silence long after a loud burst, when every decaying state would sit
//              in the subnormal range without the engine's flush
#include "DemoBeat.hpp"
#include "Engine.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvel;

constexpr uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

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

void runBlocks(EngineState& engine, const Planar& input, Planar& output, size_t& position)
{
    if (position + kBlock > input.left.size())
        position = 0;
    const float* ins[2] = {input.left.data() + position, input.right.data() + position};
    float* outs[2] = {output.left.data(), output.right.data()};
    engine.meterInPeak = engine.meterOutPeak = engine.meterPeakGr = engine.meterLowGr = 0.0f;
    process(engine, ins, outs, kBlock, 2);
    position += kBlock;
}

void reportRate(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.counters["x_realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void benchProcess(benchmark::State& state, const EngineParams& params, const Planar& input, size_t preRoll)
{
    EngineState engine;
    engine.target = params;
    prepare(engine, kRate);
    Planar output{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    size_t position = 0;
    for (size_t i = 0; i < preRoll; ++i)
        runBlocks(engine, input, output, position);

    for (auto _ : state)
    {
        runBlocks(engine, input, output, position);
        benchmark::DoNotOptimize(output.left.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

void BM_Music(benchmark::State& state)
{
    static const Planar beat = demoBeat(1.0f);
    benchProcess(state, EngineParams{}, beat, 0);
}

EngineParams fullTreatment()
{
    EngineParams p;
    p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    return p;
}

void BM_Worst(benchmark::State& state)
{
    static const Planar hot = demoBeat(3.98f);
    benchProcess(state, fullTreatment(), hot, 0);
}

void BM_SilenceAfterBurst(benchmark::State& state)
{
    // One second of the hot beat, then 30 s of silence before timing starts: by then the
    // 250 ms releases and the filter tails have decayed below the normal float range.
    static const Planar input = [] {
        Planar p = demoBeat(3.98f);
        p.left.resize(48000);
        p.right.resize(48000);
        p.left.resize(48000 * 41, 0.0f);
        p.right.resize(48000 * 41, 0.0f);
        return p;
    }();
    EngineState engine;
    engine.target = fullTreatment();
    prepare(engine, kRate);
    Planar output{std::vector<float>(kBlock), std::vector<float>(kBlock)};
    size_t position = 0;
    while (position < 48000 * 31)
        runBlocks(engine, input, output, position);

    for (auto _ : state)
    {
        if (position + kBlock > input.left.size())
            position = 48000 * 31;  // stay in the silence
        runBlocks(engine, input, output, position);
        benchmark::DoNotOptimize(output.left.data());
        benchmark::ClobberMemory();
    }
    reportRate(state);
}

BENCHMARK(BM_Music)->MinTime(2.0);
BENCHMARK(BM_Worst)->MinTime(2.0);
BENCHMARK(BM_SilenceAfterBurst)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
