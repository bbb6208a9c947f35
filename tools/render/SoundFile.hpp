// libsndfile handles that close themselves, and the two ways the renderer opens files.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

namespace quorvel::render {

struct SoundFileCloser
{
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};

using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Opens a file for reading; error names the file and the cause in words.
SoundFileHandle openForReading(const std::string& path, SF_INFO& info, std::string& error);

// Opens an already created file descriptor for writing and takes ownership of it.
SoundFileHandle openForWriting(int descriptor, int format, int sampleRate, int channels,
                               const std::string& shownPath, std::string& error);

// Flushes and closes a file opened for writing; false (with error) if the data did not
// reach the disk completely.
bool finishWriting(SoundFileHandle& file, const std::string& shownPath, std::string& error);

} // namespace quorvel::render
