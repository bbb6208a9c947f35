// The check a finished output file must pass before it may replace anything: libsndfile,
// the reader that matters, opens it again from the disk and finds the format, channels,
// rate and every frame that was rendered.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::render {

struct WrittenFile
{
    int format;       // as written
    int sampleRate;
    int channels;
    uint64_t frames;  // as many as were rendered
};

// Reads the file behind descriptor (left open, its position changed); false with error,
// naming shownPath and what is wrong, when anything is short or different. On success,
// formatFound is the format the file holds.
bool readBack(int descriptor, const WrittenFile& expected, const std::string& shownPath,
              int& formatFound, std::string& error);

} // namespace quorvel::render
