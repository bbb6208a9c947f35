/*
 * Picks the libsndfile format for an output file and judges whether its sound fits the container.
 * The path gives the container, and chooseOutputFormat joins it to the first sample format that
 * libsndfile accepts at this rate and channel count. Once the frame count is known, sizedFormat
 * moves an oversized WAV to RF64 and sizeProblem turns down an oversized AIFF, both by
 * bytesPerFrame against the same limit. In the functions that choose a format, 0 stands for "not
 * possible".
 */
#include "tools/render/OutputFormat.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorvel::render {

namespace {

// AIFF-C proper: libsndfile writes the float formats as AIFF-C on its own, and integer
// samples as AIFF-C when they are little-endian ('sowt'); 8-bit has no AIFF-C form there.
int aifcFormat(const int subtype)
{
    // The 0 for other subtypes makes chooseOutputFormat pass on to its next candidate, so 8-bit
    // input headed for .aifc tries float next.
    switch (subtype)
    {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return SF_FORMAT_AIFF | subtype;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: return SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | subtype;
    default: return 0;
    }
}

// Asks libsndfile about the combination without opening a file.
bool canWrite(const int format, const int sampleRate, const int channels)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info) == SF_TRUE;
}

} // namespace

bool isPlainSampleFormat(const int subtype)
{
    switch (subtype)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

std::optional<int> containerForPath(const std::string& path)
{
    // A dot ahead of the last slash belongs to a directory: "mix.v2/take" has no extension.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;

    std::string extension = path.substr(dot + 1);
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // bytes of non-ASCII names can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](const unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "wav")
        return SF_FORMAT_WAV;
    if (extension == "flac")
        return SF_FORMAT_FLAC;
    if (extension == "aif" || extension == "aiff")
        return SF_FORMAT_AIFF;
    if (extension == "aifc")
        return kContainerAifc;
    return std::nullopt;
}

int chooseOutputFormat(const int container, const int inputFormat, const bool floatOutput,
                       const int sampleRate, const int channels)
{
    // Float output sets aside both the container and the input's format, and there is no second
    // choice if libsndfile refuses it.
    if (floatOutput)
        return canWrite(SF_FORMAT_WAV | SF_FORMAT_FLOAT, sampleRate, channels)
                   ? SF_FORMAT_WAV | SF_FORMAT_FLOAT
                   : 0;

    const int inputSubtype = inputFormat & SF_FORMAT_SUBMASK;
    // 8-bit samples are signed in FLAC and AIFF but unsigned in WAV: the same resolution.
    const int otherEightBit = inputSubtype == SF_FORMAT_PCM_S8   ? SF_FORMAT_PCM_U8
                              : inputSubtype == SF_FORMAT_PCM_U8 ? SF_FORMAT_PCM_S8
                                                                 : 0;
    // FLAC stores integers only, so float cannot be its fallback.
    const int fallback = container == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;

    // Tried in this order, with 0 marking an entry that does not apply. Float input going to FLAC
    // has its own subtype refused and gets 24-bit; unsigned 8-bit input going to FLAC gets signed
    // 8-bit from the second entry.
    const int candidates[] = {isPlainSampleFormat(inputSubtype) ? inputSubtype : 0, otherEightBit,
                              fallback, SF_FORMAT_PCM_16};
    for (const int subtype : candidates)
    {
        if (subtype == 0)
            continue;
        const int format = container == kContainerAifc ? aifcFormat(subtype) : container | subtype;
        if (format != 0 && canWrite(format, sampleRate, channels))
            return format;
    }
    return 0;
}

uint64_t bytesPerFrame(const int format, const int channels)
{
    int bytes = 0;
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: bytes = 1; break;
    case SF_FORMAT_PCM_16: bytes = 2; break;
    case SF_FORMAT_PCM_24: bytes = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: bytes = 4; break;
    case SF_FORMAT_DOUBLE: bytes = 8; break;
    default: bytes = 0; break;
    }
    return static_cast<uint64_t>(bytes) * static_cast<uint64_t>(channels);
}

// In 24-bit stereo a frame takes 6 bytes, so 715816959 frames stay a WAV and one more makes it
// RF64.
int sizedFormat(const int format, const int channels, const uint64_t frames)
{
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV ||
        bytesPerFrame(format, channels) * frames <= kLargestClassicData)
        return format;
    // Only the container bits are exchanged; the sample format and byte order carry over.
    return (format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;
}

std::string sizeProblem(const int format, const int channels, const uint64_t frames,
                        const std::string& shownPath)
{
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_AIFF)
        return {};
    // The limit is the one sizedFormat uses, but there is no larger form of AIFF to move to, so
    // going over it is an error for the user.
    const uint64_t dataBytes = bytesPerFrame(format, channels) * frames;
    if (dataBytes <= kLargestClassicData)
        return {};
    char size[64];
    std::snprintf(size, sizeof(size), "%.2f GiB (%llu bytes)",
                  static_cast<double>(dataBytes) / (1024.0 * 1024.0 * 1024.0),
                  static_cast<unsigned long long>(dataBytes));
    return shownPath + " cannot hold this render: an AIFF file holds at most 4 GiB of sound and the "
                       "result needs " + size + "; write .wav (RF64) or .flac instead";
}

std::string describeFormat(const int format)
{
    std::string text;
    // The byte order lies outside this mask, so AIFF-C is described as plain AIFF.
    switch (format & SF_FORMAT_TYPEMASK)
    {
    case SF_FORMAT_WAV: text = "WAV"; break;
    case SF_FORMAT_RF64: text = "RF64 WAV"; break;
    case SF_FORMAT_FLAC: text = "FLAC"; break;
    case SF_FORMAT_AIFF: text = "AIFF"; break;
    default: text = "sound file"; break;
    }
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return text + " 8-bit";
    case SF_FORMAT_PCM_16: return text + " 16-bit";
    case SF_FORMAT_PCM_24: return text + " 24-bit";
    case SF_FORMAT_PCM_32: return text + " 32-bit";
    case SF_FORMAT_FLOAT: return text + " 32-bit float";
    case SF_FORMAT_DOUBLE: return text + " 64-bit float";
    default: return text;
    }
}

} // namespace quorvel::render
