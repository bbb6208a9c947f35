// What the CLAP binding adds to a block: the plug-in's process call on the built .clap,
// with a parameter value event in and the meters reported back as events, against the
// engine alone on the same audio, at 32, 64 and 512 frames a block.
#include "dsp/Engine.hpp"
#include "tests/clap/ClapTestHost.hpp"
#include "tools/render/DemoBeat.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvel;
using namespace quorvel::claptest;

constexpr double kRate = 48000.0;

struct Planar
{
    std::vector<float> left, right;
};

const Planar& demoBeat()
{
    static const Planar beat = [] {
        const std::vector<float> interleaved = render::makeDemoBeat();
        Planar p;
        for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
        {
            p.left.push_back(interleaved[i]);
            p.right.push_back(interleaved[i + 1]);
        }
        return p;
    }();
    return beat;
}

void reportRate(benchmark::State& state, uint32_t frames)
{
    const double total = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.counters["x_realtime"] = benchmark::Counter(total / kRate, benchmark::Counter::kIsRate);
}

// The automation of improve both runs get: one value per block, as hosts send it.
double improveAt(uint32_t block)
{
    return 100.0 * (0.3 + 0.2 * ((block % 64) / 64.0));
}

void EngineAlone(benchmark::State& state)
{
    const auto frames = static_cast<uint32_t>(state.range(0));
    const Planar& input = demoBeat();
    Planar output{std::vector<float>(frames), std::vector<float>(frames)};
    EngineState engine;
    prepare(engine, kRate);
    size_t position = 0;
    uint32_t block = 0;
    for (auto _ : state)
    {
        if (position + frames > input.left.size())
            position = 0;
        const float* ins[2] = {input.left.data() + position, input.right.data() + position};
        float* outs[2] = {output.left.data(), output.right.data()};
        engine.target.improve = static_cast<float>(improveAt(block++));
        engine.meterInPeak = engine.meterOutPeak = engine.meterPeakGr = engine.meterLowGr = 0.0f;
        process(engine, ins, outs, frames, 2);
        benchmark::DoNotOptimize(output.left.data());
        position += frames;
    }
    reportRate(state, frames);
}

void ThroughClap(benchmark::State& state)
{
    const auto frames = static_cast<uint32_t>(state.range(0));
    if (!builtModule().loaded())
    {
        state.SkipWithError(builtModule().error().c_str());
        return;
    }
    TestHost host;
    PluginInstance instance(host);
    if (!instance.activate(kRate, frames))
    {
        state.SkipWithError("activation failed");
        return;
    }
    const Planar& input = demoBeat();
    Planar output{std::vector<float>(frames), std::vector<float>(frames)};
    float* outs[2] = {output.left.data(), output.right.data()};
    InputEvents events;
    OutputEvents reported(64);
    size_t position = 0;
    uint32_t block = 0;
    for (auto _ : state)
    {
        if (position + frames > input.left.size())
            position = 0;
        const float* ins[2] = {input.left.data() + position, input.right.data() + position};
        events.clear();
        reported.clear();
        events.addValue(1, 0, improveAt(block++));
        instance.process(ins, outs, frames, &events, &reported);
        benchmark::DoNotOptimize(output.left.data());
        position += frames;
    }
    reportRate(state, frames);
}

BENCHMARK(EngineAlone)->Arg(32)->Arg(64)->Arg(512);
BENCHMARK(ThroughClap)->Arg(32)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
