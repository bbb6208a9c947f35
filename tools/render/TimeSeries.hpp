// What a file did over time, thinned for the reports: the short-term loudness of its input
// and output and the two controls' reductions, one point per span of about 100 ms. A long
// file gets wider spans (200 ms, 400 ms...) instead of more points, so each curve holds at
// most kMostSeriesPoints and a report of many long files stays small. The recorder takes
// all its room when it is made: a render of any length adds nothing to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel::render {

// 102.4 s at one point per 100 ms; a longer file keeps 512 to 1024 points per curve. The
// page's plots are about 820 pixels wide: more points would not show, only weigh.
constexpr size_t kMostSeriesPoints = 1024;

struct TimeSeries
{
    double stepSeconds = 0.0;  // each point's span; the last point's span may be cut short
    // Short-term loudness (3 s window) at the end of each span, LUFS; minus infinity where
    // the window is silent.
    std::vector<float> inputShortTermLufs;
    std::vector<float> outputShortTermLufs;
    // The largest reading of each control within each span, dB (0 where it did not work or
    // the output was the dry input).
    std::vector<float> peakReductionDb;
    std::vector<float> lowReductionDb;

    size_t points() const { return peakReductionDb.size(); }
};

// Both reports give the curves to a tenth of a dB, the page's drawing and the JSON alike:
// the value in tenths, or nothing where there is no loudness.
std::optional<int> seriesTenths(float value);

class SeriesRecorder
{
public:
    enum class Side { Input, Output };

    explicit SeriesRecorder(int sampleRate);

    // Frames from `frame` to the end of the span it lies in: a loudness meter is fed up to
    // there, then read.
    uint64_t framesToSpanEnd(uint64_t frame) const;
    bool isSpanEnd(uint64_t frame) const { return frame > 0 && frame % fSpanFrames == 0; }

    // The short-term loudness of one side with `frame` frames measured: at each span's end
    // and once at the end of the file (the last value given for a span is the one kept).
    void loudnessAt(SeriesRecorder::Side side, uint64_t frame, double lufs);
    // A block's readings of the two controls, over frames [start, end).
    void reductionsOver(uint64_t start, uint64_t end, float peakDb, float lowDb);

    // The curves of a render of `frames` frames.
    TimeSeries series(uint64_t frames) const;

private:
    // Makes every span twice as long until span `span` fits, each new point made of two.
    void widenToHold(uint64_t span);

    int fSampleRate;
    uint64_t fSpanFrames;
    std::vector<float> fInput;
    std::vector<float> fOutput;
    std::vector<float> fPeak;
    std::vector<float> fLow;
};

} // namespace quorvel::render
