// The renderer's ends of the block loop: frames from a sound file or from memory (the
// demo beat), frames into a sound file.
#pragma once

#include "BlockRender.hpp"

#include <sndfile.h>

#include <vector>

namespace quorvel::render {

class SoundFileSource final : public FrameSource
{
public:
    explicit SoundFileSource(SNDFILE* file) : fFile(file) {}
    int64_t read(float* interleaved, int64_t frames) override;

private:
    SNDFILE* fFile;
};

class MemorySource final : public FrameSource
{
public:
    MemorySource(const std::vector<float>& samples, uint32_t channels)
        : fSamples(samples), fChannels(channels) {}
    int64_t read(float* interleaved, int64_t frames) override;

private:
    const std::vector<float>& fSamples;
    uint32_t fChannels;
    size_t fPosition = 0;
};

class SoundFileSink final : public FrameSink
{
public:
    explicit SoundFileSink(SNDFILE* file) : fFile(file) {}
    bool write(const float* interleaved, int64_t frames) override;

private:
    SNDFILE* fFile;
};

} // namespace quorvel::render
