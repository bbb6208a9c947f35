// Which libsndfile format an output file gets: the container from its name, the sample
// format from the input where the container can hold it.
#pragma once

#include <optional>
#include <string>

namespace quorvel::render {

// SF_FORMAT_WAV, SF_FORMAT_FLAC or SF_FORMAT_AIFF for .wav, .flac, .aif and .aiff (any
// letter case); nothing for any other name.
std::optional<int> containerForPath(const std::string& path);

// The full format for writing: container plus the input's sample subtype when the
// container takes it, else the nearest one it does (24-bit for FLAC, float otherwise).
// floatOutput asks for 32-bit float in a WAV container. Returns 0 when libsndfile cannot
// write that container with this rate and channel count.
int chooseOutputFormat(int container, int inputFormat, bool floatOutput, int sampleRate,
                       int channels);

// A short description such as "FLAC 24-bit" for the report.
std::string describeFormat(int format);

} // namespace quorvel::render
