/*
 * Compares a finished file with what the renderer meant to write: container and encoding, then
 * channels and rate, then the frame count, all as libsndfile reports them on opening, and last a
 * decode of the final frame. Only the first mismatch is reported. The caller's descriptor is
 * borrowed throughout, and the libsndfile handle is closed before the verdict is returned,
 * whichever it is.
 */
#include "tools/render/ReadBack.hpp"

#include "tools/render/OutputFormat.hpp"
#include "tools/render/SoundFile.hpp"

#include <sndfile.h>

#include <unistd.h>
#include <vector>

namespace quorvel::render {

namespace {

int containerOf(const int format)
{
    // libsndfile reads a WAV with the extensible header as WAVEX: the same container.
    const int type = format & SF_FORMAT_TYPEMASK;
    return type == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : type;
}

} // namespace

bool readBack(const int descriptor, const WrittenFile& expected, const std::string& shownPath,
              int& formatFound, std::string& error)
{
    const std::string failed = "writing " + shownPath + " failed: ";
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
    {
        error = failed + "the file cannot be read back";
        return false;
    }
    SF_INFO info = {};
    SNDFILE* file = nullptr;
    {
        const std::lock_guard<std::mutex> lock(soundFileOpenLock());
        // SF_FALSE leaves the descriptor open after sf_close(), as commit() still needs it for
        // fchmod().
        file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
        if (file == nullptr)
        {
            // sf_strerror(nullptr) reads an error shared by the whole library, so the message is
            // built while the lock is still held.
            error = failed + "the file written cannot be read back (" + sf_strerror(nullptr) + ")";
            return false;
        }
    }

    std::string problem;
    // The byte-order bits are masked out and may differ.
    if (containerOf(info.format) != containerOf(expected.format) ||
        (info.format & SF_FORMAT_SUBMASK) != (expected.format & SF_FORMAT_SUBMASK))
        problem = "it reads back as " + describeFormat(info.format) + " instead of " +
                  describeFormat(expected.format);
    else if (info.channels != expected.channels || info.samplerate != expected.sampleRate)
        problem = "it reads back with " + std::to_string(info.channels) + " channels at " +
                  std::to_string(info.samplerate) + " Hz";
    else if (info.frames < 0 || static_cast<uint64_t>(info.frames) != expected.frames)
        problem = "it holds " + std::to_string(info.frames) + " of the " +
                  std::to_string(expected.frames) + " frames rendered";
    else if (expected.frames > 0)
    {
        // The header may promise what the data does not hold (a compressed stream cut
        // short): the last frame must decode.
        std::vector<float> frame(static_cast<size_t>(info.channels));
        // Frames count from 0, so a file of 144000 is tried at 143999; the branch condition keeps
        // an empty file from wrapping below zero.
        const sf_count_t last = static_cast<sf_count_t>(expected.frames - 1);
        if (sf_seek(file, last, SEEK_SET) != last || sf_readf_float(file, frame.data(), 1) != 1)
            problem = "its last frame cannot be read back";
    }
    formatFound = info.format;
    sf_close(file);

    if (!problem.empty())
    {
        error = failed + problem;
        return false;
    }
    return true;
}

} // namespace quorvel::render
