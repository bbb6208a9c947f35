// The curves of the reports: one point per 100 ms up to a fixed number of points, then
// wider spans, each point the loudness at its span's end and the largest reduction within
// it, however the blocks fall; and the loudness they read is EBU R 128's 3 s short-term.
#include "tools/render/LoudnessMeter.hpp"
#include "tools/render/TimeSeries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quorvel::render;

namespace {

struct SeriesCase
{
    const char* label;
    int sampleRate;
    uint64_t frames;
    uint32_t blockFrames;
    double stepSeconds;  // expected
    size_t points;       // expected
};

void PrintTo(const SeriesCase& series, std::ostream* stream)
{
    *stream << series.label;
}

// Figures that say where they were taken, so a point shows which frame it came from.
float loudnessAtFrame(const uint64_t frame)
{
    return -static_cast<float>(frame % 4000) / 100.0f;
}

float reductionOfBlock(const uint64_t block)
{
    // Now and then one block reduces far more than the others around it.
    return block % 997 == 500 ? 9.0f : static_cast<float>(block % 7) / 10.0f;
}

class SeriesThinning : public ::testing::TestWithParam<SeriesCase> {};

// Fed as the render feeds it: each side's loudness at the span ends inside a block, then the
// block's reduction.
TEST_P(SeriesThinning, KeepsEachSpansLoudnessAtItsEndAndItsLargestReduction)
{
    const SeriesCase& c = GetParam();
    SeriesRecorder recorder(c.sampleRate);
    std::vector<float> blockReductions;
    for (uint64_t start = 0; start < c.frames; start += c.blockFrames)
    {
        const uint64_t end = std::min<uint64_t>(start + c.blockFrames, c.frames);
        for (const auto side : {SeriesRecorder::Side::Input, SeriesRecorder::Side::Output})
            for (uint64_t frame = start; frame < end;)
            {
                frame = std::min(end, frame + recorder.framesToSpanEnd(frame));
                if (recorder.isSpanEnd(frame))
                    recorder.loudnessAt(side, frame, loudnessAtFrame(frame) - (side == SeriesRecorder::Side::Output));
            }
        const float reduction = reductionOfBlock(blockReductions.size());
        blockReductions.push_back(reduction);
        recorder.reductionsOver(start, end, reduction, reduction / 2);
    }
    recorder.loudnessAt(SeriesRecorder::Side::Input, c.frames, loudnessAtFrame(c.frames));
    recorder.loudnessAt(SeriesRecorder::Side::Output, c.frames, loudnessAtFrame(c.frames) - 1);

    const TimeSeries series = recorder.series(c.frames);
    EXPECT_NEAR(series.stepSeconds, c.stepSeconds, 1e-12);
    ASSERT_EQ(series.points(), c.points);
    ASSERT_LE(series.points(), kMostSeriesPoints);
    ASSERT_EQ(series.inputShortTermLufs.size(), c.points);
    ASSERT_EQ(series.outputShortTermLufs.size(), c.points);
    ASSERT_EQ(series.lowReductionDb.size(), c.points);
    const uint64_t span = static_cast<uint64_t>(std::llround(series.stepSeconds * c.sampleRate));
    for (size_t i = 0; i < c.points; ++i)
    {
        const uint64_t first = i * span;
        const uint64_t last = std::min<uint64_t>((i + 1) * span, c.frames);
        ASSERT_EQ(series.inputShortTermLufs[i], loudnessAtFrame(last)) << "point " << i;
        ASSERT_EQ(series.outputShortTermLufs[i], loudnessAtFrame(last) - 1) << "point " << i;
        float largest = 0.0f;
        for (uint64_t block = first / c.blockFrames; block <= (last - 1) / c.blockFrames; ++block)
            largest = std::max(largest, blockReductions[block]);
        ASSERT_EQ(series.peakReductionDb[i], largest) << "point " << i;
        ASSERT_EQ(series.lowReductionDb[i], largest / 2) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeriesThinning,
    ::testing::Values(SeriesCase{"EightSecondsAt48k", 48000, 384000, 512, 0.1, 80},
                      SeriesCase{"LastSpanCutShort", 48000, 384000 + 1000, 512, 0.1, 81},
                      // 100 ms is 1102.5 frames: the span is 1103 frames.
                      SeriesCase{"RateWithoutWhole100ms", 11025, 22050, 441, 1103.0 / 11025, 20},
                      SeriesCase{"BlocksLongerThanASpan", 8000, 80000, 65536, 0.1, 100},
                      SeriesCase{"FillsEveryPoint", 8000, 800 * kMostSeriesPoints, 512, 0.1, kMostSeriesPoints},
                      SeriesCase{"OnePointOverWidensTwice", 8000, 800 * (2 * kMostSeriesPoints) + 1, 512, 0.4,
                                 kMostSeriesPoints / 2 + 1},
                      SeriesCase{"AnHour", 8000, 8000ull * 3600, 4096, 6.4, 563}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.label); });

// A 1 kHz sine at -23 dBFS in both channels is -23.0 LUFS (EBU's own test signal). With a
// 3 s window the loudness reaches that only once the window is full; half way it is 3 dB
// lower (a momentary 400 ms window would be full already).
TEST(ShortTermLoudness, IsTheLoudnessOfTheLastThreeSeconds)
{
    constexpr int kSineRate = 48000;
    constexpr uint32_t kBlock = 480;
    LoudnessMeter meter(2, kSineRate, kBlock);
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    std::vector<float> block(2 * kBlock);
    uint64_t frame = 0;
    auto feedSeconds = [&](const double seconds) {
        for (uint64_t end = frame + static_cast<uint64_t>(seconds * kSineRate); frame < end; frame += kBlock)
        {
            for (uint32_t n = 0; n < kBlock; ++n)
                block[2 * n] = block[2 * n + 1] =
                    static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * (frame + n) / kSineRate));
            meter.add(block.data(), kBlock);
        }
    };
    EXPECT_EQ(meter.shortTermLufs(), -INFINITY) << "nothing measured yet";
    feedSeconds(1.5);
    EXPECT_NEAR(meter.shortTermLufs(), -26.0, 0.1);
    feedSeconds(2.0);
    EXPECT_NEAR(meter.shortTermLufs(), -23.0, 0.1);
}

} // namespace
