/*
 * Carries sound from a FrameSource through the offline host to a FrameSink, one block at a time,
 * and fills a RenderReport on the way. In each block the input is measured before the host runs,
 * and the output is then compared with the input while both are still in memory. Both loudness
 * meters are fed with the same frame positions, so the input and output curves share one time
 * axis. The caller prepares the host first. A read or write failure ends the run early with the
 * reason in error.
 */
#include "tools/render/BlockRender.hpp"

#include "plugin/ParamSpecs.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::render {

namespace {

// An input sample as the processor's input stage takes it.
float asProcessed(const float sample)
{
    // The finite test has to come first, because a NaN would pass through the min and max
    // unchanged. 20 becomes 16, -20 becomes -16, and NaN or an infinity becomes 0.
    return std::isfinite(sample) ? std::max(-kInputLimit, std::min(sample, kInputLimit)) : 0.0f;
}

// Reads the block's input before it is processed in place.
void measureInput(const float* const interleaved, const size_t samples, RenderReport& report)
{
    for (size_t i = 0; i < samples; ++i)
    {
        const float sample = interleaved[i];
        if (!std::isfinite(sample))
        {
            // Counted but kept out of the peak, which a single infinity would otherwise fix at
            // infinity for the whole run.
            ++report.nonFiniteSamples;
            continue;
        }
        const float magnitude = std::fabs(sample);
        report.inputPeak = std::max(report.inputPeak, magnitude);
        // A sample at exactly the limit is not counted, since limiting leaves it as it was.
        report.overloadedSamples += magnitude > kInputLimit ? 1 : 0;
    }
}

// Feeds one side's meter in pieces that end where the curves' spans end, reading its
// short-term loudness there.
void measureLoudness(LoudnessMeters& meters, const SeriesRecorder::Side side, const float* const interleaved,
                     const uint32_t frames, const uint32_t channels, const uint64_t firstFrame)
{
    LoudnessMeter& meter = side == SeriesRecorder::Side::Input ? meters.input : meters.output;
    if (!meters.keepSeries)
    {
        meter.add(interleaved, frames);
        return;
    }
    SeriesRecorder& series = meters.series;
    uint32_t done = 0;
    while (done < frames)
    {
        // Cuts the block at span ends: with 512 frames and a span ending 200 frames on, the first
        // piece is 200 and the next at most 312.
        const uint64_t toEnd = series.framesToSpanEnd(firstFrame + done);
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(frames - done, toEnd));
        // done counts frames but the pointer moves in samples, so 200 stereo frames skip 400
        // floats.
        meter.add(interleaved + static_cast<size_t>(done) * channels, piece);
        done += piece;
        if (series.isSpanEnd(firstFrame + done))
            series.loudnessAt(side, firstFrame + done, meter.shortTermLufs());
    }
}

} // namespace

double peakDb(const float linearPeak)
{
    return 20.0 * std::log10(static_cast<double>(linearPeak));
}

double workingShare(const uint64_t workingFrames, const uint64_t frames)
{
    // An empty render gives 0 instead of dividing zero by zero.
    return frames > 0 ? static_cast<double>(workingFrames) / static_cast<double>(frames) : 0.0;
}

bool renderBlocks(OfflineHost& host, FrameSource& source, FrameSink& sink, const uint32_t blockFrames,
                  ProgressListener& progress, RenderReport& report, std::string& error,
                  LoudnessMeters* const meters)
{
    const uint32_t channels = host.channels();
    std::vector<float> interleaved(static_cast<size_t>(blockFrames) * channels);
    std::vector<float> planar(static_cast<size_t>(blockFrames) * channels);
    // Stereo with 512-frame blocks puts the second lane at float 512. In mono both pointers are
    // equal and the second is not used by the loops below.
    float* lanes[2] = {planar.data(), planar.data() + (channels == 2 ? blockFrames : 0)};

    report = RenderReport{};
    for (;;)
    {
        const int64_t got = source.read(interleaved.data(), blockFrames);
        if (got < 0)
        {
            error = source.failure();
            return false;
        }
        // Reached when the length is an exact multiple of the block size: 1024 frames in blocks of
        // 512 end at the third read.
        if (got == 0)
            break;
        const uint32_t frames = static_cast<uint32_t>(got);

        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t c = 0; c < channels; ++c)
                lanes[c][n] = interleaved[n * channels + c];

        // Must stay ahead of the loop after run(), which overwrites interleaved with the output.
        measureInput(interleaved.data(), static_cast<size_t>(frames) * channels, report);
        if (meters != nullptr)
            measureLoudness(*meters, SeriesRecorder::Side::Input, interleaved.data(), frames, channels, report.frames);

        // Processed in place: hosts do the same, and the processor allows it.
        host.run(lanes, lanes, frames);

        bool blockIsDry = true;
        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t c = 0; c < channels; ++c)
            {
                float& sample = interleaved[n * channels + c];
                const float processed = lanes[c][n];
                // The comparison is exact, and it reads the input sample just before the output
                // replaces it two lines down. A NaN in the output equals nothing, so it makes the
                // block count as not dry.
                blockIsDry = blockIsDry && processed == asProcessed(sample);
                report.outputPeak = std::max(report.outputPeak, std::fabs(processed));
                sample = processed;
            }
        report.outputIsDry = report.outputIsDry && blockIsDry;
        if (!blockIsDry)
        {
            const float peakReduction = host.parameter(kParamPeakGr);
            const float lowReduction = host.parameter(kParamLowGr);
            report.peakReductionDb = std::max(report.peakReductionDb, peakReduction);
            report.lowReductionDb = std::max(report.lowReductionDb, lowReduction);
            // The reading is taken once per block, so the whole block counts as working or not: a
            // reading of 0.3 dB after 512 frames adds 512.
            report.peakWorkingFrames += peakReduction >= kWorkingReductionDb ? frames : 0;
            report.lowWorkingFrames += lowReduction >= kWorkingReductionDb ? frames : 0;
            if (meters != nullptr && meters->keepSeries)
                meters->series.reductionsOver(report.frames, report.frames + frames, peakReduction, lowReduction);
        }
        // interleaved now holds the output, and report.frames is still the block's first frame,
        // the same position the input was measured at. Advancing the count earlier would shift the
        // output curve by a block.
        if (meters != nullptr)
            measureLoudness(*meters, SeriesRecorder::Side::Output, interleaved.data(), frames, channels, report.frames);
        if (!sink.write(interleaved.data(), frames))
        {
            error = sink.failure();
            return false;
        }

        report.frames += frames;
        progress.framesDone(report.frames);
        // A source gives less than asked only at its end, so a short block is the last one.
        if (frames < blockFrames)
            break;
    }
    if (meters != nullptr)
    {
        report.inputLoudness = meters->input.figures();
        report.outputLoudness = meters->output.figures();
    }
    if (meters != nullptr && meters->keepSeries)
    {
        // A last span cut short by the end of the file ends there.
        meters->series.loudnessAt(SeriesRecorder::Side::Input, report.frames, meters->input.shortTermLufs());
        meters->series.loudnessAt(SeriesRecorder::Side::Output, report.frames, meters->output.shortTermLufs());
        report.series = meters->series.series(report.frames);
    }
    report.bypassOn = host.parameter(kParamBypass) >= kParamSpecs[kParamBypass].maximum;
    report.mixAtZero = host.parameter(kParamMix) <= kParamSpecs[kParamMix].minimum;
    return true;
}

} // namespace quorvel::render
