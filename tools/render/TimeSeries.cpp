#include "tools/render/TimeSeries.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::render {

namespace {

// Beyond any figure a render gives (a float file may be far above full scale), so the
// rounding below stays within an int.
constexpr double kLargestTenths = 100000.0;

} // namespace

std::optional<int> seriesTenths(const float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    return static_cast<int>(std::max(-kLargestTenths, std::min(tenths, kLargestTenths)));
}

SeriesRecorder::SeriesRecorder(const int sampleRate)
    : fSampleRate(sampleRate),
      // 100 ms, to the nearest frame (11025 Hz has no whole number of frames in it).
      fSpanFrames(static_cast<uint64_t>(std::max(1L, std::lround(sampleRate / 10.0)))),
      fInput(kMostSeriesPoints, -INFINITY),
      fOutput(kMostSeriesPoints, -INFINITY),
      fPeak(kMostSeriesPoints, 0.0f),
      fLow(kMostSeriesPoints, 0.0f)
{
}

uint64_t SeriesRecorder::framesToSpanEnd(const uint64_t frame) const
{
    return fSpanFrames - frame % fSpanFrames;
}

void SeriesRecorder::loudnessAt(const Side side, const uint64_t frame, const double lufs)
{
    if (frame == 0)
        return;
    widenToHold((frame - 1) / fSpanFrames);
    std::vector<float>& curve = side == Side::Input ? fInput : fOutput;
    curve[(frame - 1) / fSpanFrames] = static_cast<float>(lufs);
}

void SeriesRecorder::reductionsOver(const uint64_t start, const uint64_t end, const float peakDb,
                                    const float lowDb)
{
    if (end <= start)
        return;
    widenToHold((end - 1) / fSpanFrames);
    for (uint64_t span = start / fSpanFrames; span <= (end - 1) / fSpanFrames; ++span)
    {
        fPeak[span] = std::max(fPeak[span], peakDb);
        fLow[span] = std::max(fLow[span], lowDb);
    }
}

void SeriesRecorder::widenToHold(const uint64_t span)
{
    uint64_t needed = span;
    while (needed >= kMostSeriesPoints)
    {
        // A wider span's loudness is the one at its end, its reduction the larger of the two:
        // the same points as if it had been this wide from the start.
        for (size_t i = 0; i < kMostSeriesPoints / 2; ++i)
        {
            fInput[i] = fInput[2 * i + 1];
            fOutput[i] = fOutput[2 * i + 1];
            fPeak[i] = std::max(fPeak[2 * i], fPeak[2 * i + 1]);
            fLow[i] = std::max(fLow[2 * i], fLow[2 * i + 1]);
        }
        std::fill(fInput.begin() + kMostSeriesPoints / 2, fInput.end(), -INFINITY);
        std::fill(fOutput.begin() + kMostSeriesPoints / 2, fOutput.end(), -INFINITY);
        std::fill(fPeak.begin() + kMostSeriesPoints / 2, fPeak.end(), 0.0f);
        std::fill(fLow.begin() + kMostSeriesPoints / 2, fLow.end(), 0.0f);
        fSpanFrames *= 2;
        needed /= 2;
    }
}

TimeSeries SeriesRecorder::series(const uint64_t frames) const
{
    TimeSeries series;
    series.stepSeconds = static_cast<double>(fSpanFrames) / fSampleRate;
    const size_t points = static_cast<size_t>(std::min<uint64_t>((frames + fSpanFrames - 1) / fSpanFrames,
                                                                 kMostSeriesPoints));
    series.inputShortTermLufs.assign(fInput.begin(), fInput.begin() + points);
    series.outputShortTermLufs.assign(fOutput.begin(), fOutput.begin() + points);
    series.peakReductionDb.assign(fPeak.begin(), fPeak.begin() + points);
    series.lowReductionDb.assign(fLow.begin(), fLow.begin() + points);
    return series;
}

} // namespace quorvel::render
