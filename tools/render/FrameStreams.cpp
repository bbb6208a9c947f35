/*
 * Feeds interleaved float frames to a reader from an open libsndfile handle or from samples in
 * memory; both sources return the number of frames delivered, and 0 at the end.
 */
#include "tools/render/FrameStreams.hpp"

#include <algorithm>

namespace quorvel::render {

int64_t SoundFileSource::read(float* const interleaved, const int64_t frames)
{
    const sf_count_t got = sf_readf_float(fFile, interleaved, frames);
    // libsndfile reports the end of the file and a failed read both as 0 frames.
    return got == 0 && sf_error(fFile) != SF_ERR_NO_ERROR ? -1 : got;
}

int64_t MemorySource::read(float* const interleaved, const int64_t frames)
{
    // The position counts samples, not frames: 10 samples left in stereo make 5 frames.
    const size_t left = (fSamples.size() - fPosition) / fChannels;
    const size_t count = std::min(left, static_cast<size_t>(frames));
    std::copy_n(fSamples.data() + fPosition, count * fChannels, interleaved);
    fPosition += count * fChannels;
    return static_cast<int64_t>(count);
}

std::string SoundFileSource::failure() const
{
    return "reading " + fShownPath + " failed: " + sf_strerror(fFile);
}

} // namespace quorvel::render
