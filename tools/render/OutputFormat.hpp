// Which libsndfile format an output file gets: the container from its name, the sample
// format from the input where the container can hold it.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::render {

// Samples stored as they are (integers or floats), not compressed: a file of them holds
// exactly as many frames as its data chunk's bytes allow. Takes the subtype bits.
bool isPlainSampleFormat(int subtype);

// An AIFF container that must come out as AIFF-C.
constexpr int kContainerAifc = SF_FORMAT_AIFF | SF_ENDIAN_LITTLE;

// The 32-bit chunk sizes of classic WAV and of AIFF end at 4 GiB; the rest of the header
// and the text chunks get the last 64 KiB.
constexpr uint64_t kLargestClassicData = 0xFFFFFFFFull - 65536;

// SF_FORMAT_WAV, SF_FORMAT_FLAC, SF_FORMAT_AIFF or kContainerAifc for .wav, .flac, .aif,
// .aiff and .aifc (any letter case); nothing for any other name.
std::optional<int> containerForPath(const std::string& path);

// The full format for writing: container plus the input's sample subtype when the
// container takes it, else the nearest one it does (24-bit for FLAC, float otherwise).
// floatOutput asks for 32-bit float in a WAV container. Returns 0 when libsndfile cannot
// write that container with this rate and channel count.
int chooseOutputFormat(int container, int inputFormat, bool floatOutput, int sampleRate,
                       int channels);

// Bytes of sound per frame in that format (0 for compressed formats).
uint64_t bytesPerFrame(int format, int channels);

// The format for a file of this many frames: a WAV whose sound would not fit the classic
// 32-bit sizes becomes RF64 (its 64-bit sizes are read by libsndfile, Audacity, Reaper and
// the broadcast tools); every other format stays as it is. libsndfile's own fallback,
// RF64 that it turns back into a WAV when the file stays small, writes the extensible WAV
// header instead of the plain one, so the choice is made here from the known length.
int sizedFormat(int format, int channels, uint64_t frames);

// Empty when the container can hold frames of this format; else the message that says
// why not, with the size needed. A WAV container never refuses: it becomes RF64.
std::string sizeProblem(int format, int channels, uint64_t frames, const std::string& shownPath);

// A short description such as "FLAC 24-bit" for the report.
std::string describeFormat(int format);

} // namespace quorvel::render
