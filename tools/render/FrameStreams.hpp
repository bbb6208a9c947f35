// Where the renderer's block loop takes its frames: a sound file or memory (the demo
// beat). The output end is OutputSoundFile.
#pragma once

#include "tools/render/BlockRender.hpp"

#include <sndfile.h>

#include <string>
#include <vector>

namespace quorvel::render {

class SoundFileSource final : public FrameSource
{
public:
    SoundFileSource(SNDFILE* file, std::string shownPath)
        : fFile(file), fShownPath(std::move(shownPath)) {}
    int64_t read(float* interleaved, int64_t frames) override;
    std::string failure() const override;

private:
    SNDFILE* fFile;
    std::string fShownPath;
};

class MemorySource final : public FrameSource
{
public:
    MemorySource(const std::vector<float>& samples, uint32_t channels)
        : fSamples(samples), fChannels(channels) {}
    int64_t read(float* interleaved, int64_t frames) override;
    std::string failure() const override { return "reading the demo beat failed"; }

private:
    const std::vector<float>& fSamples;
    uint32_t fChannels;
    size_t fPosition = 0;
};

} // namespace quorvel::render
