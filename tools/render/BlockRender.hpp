// The render loop: interleaved frames in, block by block through the offline host,
// interleaved frames out, with the processor's own meters gathered over the whole run.
#pragma once

#include "tools/host/OfflineHost.hpp"
#include "tools/render/LoudnessMeter.hpp"
#include "tools/render/ProgressBar.hpp"
#include "tools/render/TimeSeries.hpp"

#include <cstdint>
#include <string>

namespace quorvel::render {

// Where frames come from: returns how many it gave (less than asked only at the end),
// or -1 on a read error.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    virtual int64_t read(float* interleaved, int64_t frames) = 0;
    // After a failed read: what failed and why, for a person.
    virtual std::string failure() const = 0;
};

class FrameSink
{
public:
    virtual ~FrameSink() = default;
    virtual bool write(const float* interleaved, int64_t frames) = 0;
    // After a failed write: the file and the system's reason, for a person.
    virtual std::string failure() const = 0;
};

// What a render did, measured on the samples themselves where a meter would hide it: the
// meters' dB readings stop at -90 and +12 dBFS and see a sample that is not finite as 0.
struct RenderReport
{
    uint64_t frames = 0;
    float inputPeak = 0.0f;            // largest magnitude of the input's finite samples, as read
    float outputPeak = 0.0f;           // largest magnitude written
    uint64_t nonFiniteSamples = 0;     // NaN or infinite input samples: processed as silence
    uint64_t overloadedSamples = 0;    // finite input samples beyond kInputLimit: processed as it
    // The largest peak-control and low-end readings (meters 12 and 13) of the blocks whose
    // output was not the dry input: a reduction of a block left dry never reached the file.
    float peakReductionDb = 0.0f;
    float lowReductionDb = 0.0f;
    // The frames of those blocks in which each control was working (its reading at least
    // kWorkingReductionDb): with frames, the share of the time it worked.
    uint64_t peakWorkingFrames = 0;
    uint64_t lowWorkingFrames = 0;
    // Measured when the render is given loudness meters; else left at silence.
    LoudnessFigures inputLoudness;
    LoudnessFigures outputLoudness;
    // The same over time, with the controls' readings, thinned for the reports: measured
    // when the meters are asked to keep it; else empty.
    TimeSeries series;
    // Every output sample equals its input sample as the processor takes it (finite, limited
    // to kInputLimit): the file is the dry input, whatever the meters read.
    bool outputIsDry = true;
    // The controls that leave the output dry, as the processor held them at the end.
    bool bypassOn = false;
    bool mixAtZero = false;
};

// A reading below this is the meter settling, not a control at work.
constexpr float kWorkingReductionDb = 0.1f;

// The share of the render's time (0 to 1) that a count of working frames is.
double workingShare(uint64_t workingFrames, uint64_t frames);

// The input's and output's loudness, measured block by block beside the render, and, for a
// report, the curves of the render over time (reading the short-term loudness ten times a
// second costs about as much again as the rest of the measurement, so only a report pays it).
struct LoudnessMeters
{
    LoudnessMeter input;
    LoudnessMeter output;
    SeriesRecorder series;
    bool keepSeries;

    LoudnessMeters(uint32_t channels, int sampleRate, uint32_t maxBlockFrames, bool withSeries)
        : input(channels, sampleRate, maxBlockFrames), output(channels, sampleRate, maxBlockFrames),
          series(sampleRate), keepSeries(withSeries) {}
};

// The largest magnitude the processor takes an input sample as (+24.08 dBFS).
constexpr float kInputLimit = 16.0f;

// 20·log10 of a linear peak; minus infinity for silence.
double peakDb(float linearPeak);

// The host must be set up (channels, program, settings, activate) before the call. meters
// may be nullptr (no loudness measured); given, they are made for the host's channels and
// rate and for blockFrames.
bool renderBlocks(OfflineHost& host, FrameSource& source, FrameSink& sink, uint32_t blockFrames,
                  ProgressListener& progress, RenderReport& report, std::string& error,
                  LoudnessMeters* meters = nullptr);

} // namespace quorvel::render
