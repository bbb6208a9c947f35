/*
 * Supplies the common baseline for the binding benchmarks: one shared stereo input, a parameter
 * curve indexed by block, and a throughput report. The engine loop feeds consecutive slices of
 * that input through a locally prepared engine, then passes its frame size to the report.
 */
#include "bench/BindingBaseline.hpp"

#include "dsp/Engine.hpp"
#include "tools/render/DemoBeat.hpp"

namespace quorvel::bench {

const Planar& demoBeat()
{
    // Built on the first call and shared afterwards. The i + 1 bound drops an unpaired last sample
    // and handles an empty beat.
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

double improveAt(uint32_t block)
{
    // Ramps from 30 towards 50 and restarts every 64 blocks: block 32 gives 40, block 63 about
    // 49.7, block 64 again 30.
    return 100.0 * (0.3 + 0.2 * ((block % 64) / 64.0));
}

void reportRate(benchmark::State& state, uint32_t frames)
{
    const double total = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.counters["x_realtime"] = benchmark::Counter(total / kRate, benchmark::Counter::kIsRate);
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
        // A tail shorter than one block is skipped, so each slice must fit within the beat from
        // position 0.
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

} // namespace quorvel::bench
