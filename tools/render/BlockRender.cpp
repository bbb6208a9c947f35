/*
 * Moves frames from a source through the host to a sink, one block at a time, until the source
 * runs short or a side fails. Two buffers, allocated once for a full block, are reused: an
 * interleaved one for source and sink, a planar one for the host. After each block the meters are
 * read and their maxima kept in the report.
 */
#include "tools/render/BlockRender.hpp"

#include "plugin/ParamSpecs.hpp"

#include <algorithm>
#include <vector>

namespace quorvel::render {

bool renderBlocks(OfflineHost& host, FrameSource& source, FrameSink& sink, const uint32_t blockFrames,
                  ProgressListener& progress, RenderReport& report, std::string& error)
{
    const uint32_t channels = host.channels();
    std::vector<float> interleaved(static_cast<size_t>(blockFrames) * channels);
    std::vector<float> planar(static_cast<size_t>(blockFrames) * channels);
    // Room for two channels at most. In mono both pointers name the same samples, and the copy
    // loops use only the first.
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
        if (got == 0)
            break;
        const uint32_t frames = static_cast<uint32_t>(got);

        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t c = 0; c < channels; ++c)
                lanes[c][n] = interleaved[n * channels + c];

        // Processed in place: hosts do the same, and the processor allows it.
        host.run(lanes, lanes, frames);

        report.inputPeakDb = std::max(report.inputPeakDb, host.parameter(kParamInPeak));
        report.outputPeakDb = std::max(report.outputPeakDb, host.parameter(kParamOutPeak));
        report.peakReductionDb = std::max(report.peakReductionDb, host.parameter(kParamPeakGr));
        report.lowReductionDb = std::max(report.lowReductionDb, host.parameter(kParamLowGr));

        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t c = 0; c < channels; ++c)
                interleaved[n * channels + c] = lanes[c][n];
        if (!sink.write(interleaved.data(), frames))
        {
            error = sink.failure();
            return false;
        }

        report.frames += frames;
        progress.framesDone(report.frames);
        // A short block marks the end: 1200 frames in blocks of 512 come as 512, 512 and 176. A
        // length that is an exact multiple ends at the zero read above.
        if (frames < blockFrames)
            break;
    }
    return true;
}

} // namespace quorvel::render
