// What the loudness measurement adds to a render: the demo beat through the renderer's block
// loop (processor, sample peaks, meters) into memory, without and with the input's and the
// output's loudness meters, and with the curves of a report as well. The differences are the
// measurement's cost beside the render's own.
#include "tools/host/OfflineHost.hpp"
#include "tools/render/BlockRender.hpp"
#include "tools/render/DemoBeat.hpp"
#include "tools/render/FrameStreams.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace quorvel;
using namespace quorvel::render;

namespace {

constexpr uint32_t kBlockFrames = 512;

class NoProgress final : public ProgressListener
{
public:
    void framesDone(uint64_t) override {}
};

class NoSink final : public FrameSink
{
public:
    bool write(const float* interleaved, int64_t) override
    {
        benchmark::DoNotOptimize(interleaved);
        return true;
    }
    std::string failure() const override { return {}; }
};

enum class Measured { Nothing, Loudness, LoudnessAndCurves };

void renderDemo(benchmark::State& state, const Measured measured)
{
    const std::vector<float> beat = makeDemoBeat();
    for (auto _ : state)
    {
        OfflineHost host(kDemoSampleRate, kBlockFrames);
        host.setChannels(kDemoChannels);
        host.activate();
        std::unique_ptr<LoudnessMeters> meters;
        if (measured != Measured::Nothing)
            meters = std::make_unique<LoudnessMeters>(kDemoChannels, kDemoSampleRate, kBlockFrames,
                                                      measured == Measured::LoudnessAndCurves);
        MemorySource source(beat, kDemoChannels);
        NoSink sink;
        NoProgress progress;
        RenderReport report;
        std::string error;
        if (!renderBlocks(host, source, sink, kBlockFrames, progress, report, error, meters.get()))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(report);
    }
    // Seconds of audio rendered per second.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(kDemoFrames) / kDemoSampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DemoBeatWithoutLoudness(benchmark::State& state)
{
    renderDemo(state, Measured::Nothing);
}

void BM_DemoBeatWithLoudness(benchmark::State& state)
{
    renderDemo(state, Measured::Loudness);
}

// With the curves a report draws: the short-term loudness read ten times a second.
void BM_DemoBeatWithLoudnessAndCurves(benchmark::State& state)
{
    renderDemo(state, Measured::LoudnessAndCurves);
}

} // namespace

BENCHMARK(BM_DemoBeatWithoutLoudness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoBeatWithLoudness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoBeatWithLoudnessAndCurves)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
