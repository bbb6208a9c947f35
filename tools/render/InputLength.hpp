// How long an input is by its header and how much of it the file really holds. libsndfile
// quietly shortens a WAV or AIFF whose data chunk is cut off to what is there, and reads a
// cut FLAC until its decoder loses sync; a render of such a file must not pass for whole.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace quorvel::render {

struct InputLength
{
    uint64_t promised = 0;  // frames the header promises
    uint64_t held = 0;      // frames the file holds
};

// info is what libsndfile found when it opened path. For WAV, RF64 and AIFF with plain
// samples the header is read directly; for other formats the last promised frame must
// decode, and when it does not the frames are counted.
InputLength measureInput(const std::string& path, const SF_INFO& info);

// "IN ends early: its header says 2.00 s, the file holds 0.35 s".
std::string endsEarlyMessage(const std::string& path, uint64_t promised, uint64_t held, int sampleRate);

} // namespace quorvel::render
