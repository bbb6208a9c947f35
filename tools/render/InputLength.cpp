/*
 * Finds out how many frames a sound file promises and how many it holds, so that a file cut short
 * can be reported. measureInput starts both from libsndfile's count. For WAV and AIFF kinds with
 * plain samples it then walks the chunks itself to get the header's own figure. For other files it
 * tries the last frame, and decodes the whole file only if that fails. Each check opens the path
 * anew, with its own read position.
 */
#include "tools/render/InputLength.hpp"

#include "tools/render/OutputFormat.hpp"
#include "tools/render/RegularFile.hpp"
#include "tools/render/SoundFile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace quorvel::render {

namespace {

// Chunk headers before the sound data are few; a file with more than this many is
// treated as one whose header cannot be read directly.
constexpr int kMostChunksBeforeData = 256;
// Writers that stream to a pipe put these sizes in the data chunk: "unknown".
constexpr uint32_t kStreamingSizes[] = {0u, 0xFFFFFFFFu};

// The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
// fit a signed int. The bytes 44 AC 00 00 give 44100.
uint32_t little32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
uint16_t little16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint64_t little64(const unsigned char* b) { return little32(b) | static_cast<uint64_t>(little32(b + 4)) << 32; }
uint32_t big32(const unsigned char* b) { return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; }

struct FileCloser
{
    // fclose also closes the descriptor that fdopen took over.
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

bool readExactly(std::FILE* file, unsigned char* buffer, size_t size)
{
    return std::fread(buffer, 1, size, file) == size;
}

// RIFF and RF64: the data chunk's size (RF64 keeps it in ds64) over the fmt block align.
std::optional<uint64_t> wavFrames(std::FILE* file, const bool rf64)
{
    // Both values are carried from earlier chunks to the data chunk, so ds64 and fmt count only if
    // they come before it.
    uint64_t rf64DataSize = 0;
    uint16_t blockAlign = 0;
    for (int chunk = 0; chunk < kMostChunksBeforeData; ++chunk)
    {
        unsigned char header[8];
        if (!readExactly(file, header, sizeof(header)))
            return std::nullopt;
        const uint32_t size = little32(header + 4);
        // Taken before any of the body is read, so the seek at the end of the loop lands on the
        // next chunk however much was consumed. Chunks are padded to an even length: a body of 17
        // bytes takes 18.
        const long next = std::ftell(file) + static_cast<long>(size + (size & 1u));
        if (std::memcmp(header, "ds64", 4) == 0)
        {
            unsigned char body[24];
            if (size < sizeof(body) || !readExactly(file, body, sizeof(body)))
                return std::nullopt;
            // The body opens with the 64-bit RIFF size; the data size follows it at byte 8.
            rf64DataSize = little64(body + 8);
        }
        else if (std::memcmp(header, "fmt ", 4) == 0)
        {
            unsigned char body[16];
            if (size < sizeof(body) || !readExactly(file, body, sizeof(body)))
                return std::nullopt;
            // Block align is the number of bytes in one frame over all channels, 4 for 16-bit
            // stereo.
            blockAlign = little16(body + 12);
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            // Either no fmt chunk came first or it gave zero; there is nothing to divide by.
            if (blockAlign == 0)
                return std::nullopt;
            // In RF64 this size means "look in ds64". The test has to stand before the streaming
            // sizes, which include the same value and would give up on it.
            if (rf64 && size == 0xFFFFFFFFu)
                return rf64DataSize / blockAlign;
            for (const uint32_t streaming : kStreamingSizes)
                if (size == streaming)
                    return std::nullopt;
            // An incomplete last frame is dropped: 1003 bytes at 4 per frame are 250 frames.
            return size / blockAlign;
        }
        // Seeking beyond the end of a file can succeed; the header read of the next round then
        // fails and ends the walk.
        if (std::fseek(file, next, SEEK_SET) != 0)
            return std::nullopt;
    }
    return std::nullopt;
}

// AIFF and AIFF-C: the frame count of the COMM chunk.
std::optional<uint64_t> aiffFrames(std::FILE* file)
{
    for (int chunk = 0; chunk < kMostChunksBeforeData; ++chunk)
    {
        unsigned char header[8];
        if (!readExactly(file, header, sizeof(header)))
            return std::nullopt;
        const uint32_t size = big32(header + 4);
        if (std::memcmp(header, "COMM", 4) == 0)
        {
            unsigned char body[6];
            if (size < sizeof(body) || !readExactly(file, body, sizeof(body)))
                return std::nullopt;
            // The frame count follows the 16-bit channel count, hence the offset of 2.
            return big32(body + 2);
        }
        // A relative seek is enough here, because a chunk that gets this far has had only its
        // header read.
        if (std::fseek(file, static_cast<long>(size + (size & 1u)), SEEK_CUR) != 0)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<uint64_t> framesInHeader(const std::string& path)
{
    std::string ignored;
    const int descriptor = openRegularFile(path, ignored);
    std::unique_ptr<std::FILE, FileCloser> file(descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr);
    // When fdopen fails the descriptor is still ours to close; when it succeeds, the FILE owns it
    // and it must not be closed twice.
    if (descriptor >= 0 && !file)
        ::close(descriptor);
    // The form's id, its size and its type: reading these 12 bytes leaves the file at the first
    // chunk, where both chunk walks begin.
    unsigned char start[12];
    if (!file || !readExactly(file.get(), start, sizeof(start)))
        return std::nullopt;
    if (std::memcmp(start + 8, "WAVE", 4) == 0 &&
        (std::memcmp(start, "RIFF", 4) == 0 || std::memcmp(start, "RF64", 4) == 0))
        return wavFrames(file.get(), std::memcmp(start, "RF64", 4) == 0);
    if (std::memcmp(start, "FORM", 4) == 0 &&
        (std::memcmp(start + 8, "AIFF", 4) == 0 || std::memcmp(start + 8, "AIFC", 4) == 0))
        return aiffFrames(file.get());
    return std::nullopt;
}

// Frames that decode, counted from the start; stops at the first failed read.
uint64_t countDecodedFrames(const std::string& path, const int channels)
{
    SF_INFO info = {};
    const SoundFileHandle file = openQuietly(path, info);
    if (!file)
        return 0;
    // sf_readf_float counts in frames, so the buffer needs room for 4096 samples per channel.
    std::vector<float> buffer(static_cast<size_t>(4096) * static_cast<size_t>(channels));
    uint64_t frames = 0;
    for (;;)
    {
        const sf_count_t got = sf_readf_float(file.get(), buffer.data(), 4096);
        if (got <= 0)
            break;
        frames += static_cast<uint64_t>(got);
    }
    return frames;
}

bool lastFrameDecodes(const std::string& path, const sf_count_t frames, const int channels)
{
    SF_INFO info = {};
    const SoundFileHandle file = openQuietly(path, info);
    if (!file)
        return false;
    std::vector<float> frame(static_cast<size_t>(channels));
    // Needs at least one frame, which measureInput checks before the call; with 1000 frames it
    // seeks to 999 and reads one.
    return sf_seek(file.get(), frames - 1, SEEK_SET) == frames - 1 &&
           sf_readf_float(file.get(), frame.data(), 1) == 1;
}

} // namespace

InputLength measureInput(const std::string& path, const SF_INFO& info)
{
    InputLength length;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    length.promised = length.held = info.frames > 0 ? static_cast<uint64_t>(info.frames) : 0;
    const int type = info.format & SF_FORMAT_TYPEMASK;
    const bool headerReadable = (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX ||
                                 type == SF_FORMAT_RF64 || type == SF_FORMAT_AIFF) &&
                                isPlainSampleFormat(info.format & SF_FORMAT_SUBMASK);
    // If the header yields no figure, promised stays equal to held and the file counts as
    // complete. The larger of the two is kept, so promised never falls below held.
    if (headerReadable)
    {
        // libsndfile's count is what the data chunk really holds.
        if (const std::optional<uint64_t> promised = framesInHeader(path))
            length.promised = std::max(*promised, length.held);
        return length;
    }
    // SF_COUNT_MAX stands for an unknown length, and without seeking the last frame cannot be
    // tried; such files keep held equal to promised. The full decode runs last because it costs a
    // pass over the file.
    if (info.frames > 0 && info.frames != SF_COUNT_MAX && info.seekable &&
        !lastFrameDecodes(path, info.frames, info.channels))
        length.held = countDecodedFrames(path, info.channels);
    return length;
}

std::string endsEarlyMessage(const std::string& path, const uint64_t promised, const uint64_t held,
                             const int sampleRate)
{
    char text[160];
    std::snprintf(text, sizeof(text), ": its header says %.2f s, the file holds %.2f s",
                  static_cast<double>(promised) / sampleRate, static_cast<double>(held) / sampleRate);
    // The path is joined outside the fixed buffer, so a long one is not cut. With 480000 frames
    // promised and 120000 held at 48000 Hz, the message says 10.00 s and 2.50 s.
    return path + " ends early" + text;
}

} // namespace quorvel::render
