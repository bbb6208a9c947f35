// The render loop: interleaved frames in, block by block through the offline host,
// interleaved frames out, with the processor's own meters gathered over the whole run.
#pragma once

#include "tools/host/OfflineHost.hpp"
#include "tools/render/ProgressBar.hpp"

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

// The largest readings of meters 10 .. 13 over all blocks; the values a run without any
// block leaves are the meters' resting values.
struct RenderReport
{
    uint64_t frames = 0;
    float inputPeakDb = -90.0f;
    float outputPeakDb = -90.0f;
    float peakReductionDb = 0.0f;
    float lowReductionDb = 0.0f;
};

// The host must be set up (channels, program, settings, activate) before the call.
bool renderBlocks(OfflineHost& host, FrameSource& source, FrameSink& sink, uint32_t blockFrames,
                  ProgressListener& progress, RenderReport& report, std::string& error);

} // namespace quorvel::render
