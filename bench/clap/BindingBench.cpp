// What the CLAP binding adds to a block: the plug-in's process call on the built .clap,
// with a parameter value event in and the meters reported back as events, against the
// engine alone on the same audio, at 32, 64 and 512 frames a block.
#include "bench/BindingBaseline.hpp"
#include "tests/clap/ClapTestHost.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvel::bench;
using namespace quorvel::claptest;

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
