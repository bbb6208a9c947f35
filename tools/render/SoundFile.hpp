// libsndfile handles that close themselves, and how the renderer opens its input.
#pragma once

#include <sndfile.h>

#include <memory>
#include <mutex>
#include <string>

namespace quorvel::render {

struct SoundFileCloser
{
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};

using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

// libsndfile keeps the reason of a failed open in one global: renders on several threads
// take this around an open and the reading of its reason.
std::mutex& soundFileOpenLock();

// Opens a file for reading; error names the file and the cause in words. Anything but a
// regular file is refused before libsndfile sees it.
SoundFileHandle openForReading(const std::string& path, SF_INFO& info, std::string& error);

// The same without the reason, for a second look at a file already opened once (its
// length); nothing when it is no regular sound file any more.
SoundFileHandle openQuietly(const std::string& path, SF_INFO& info);

} // namespace quorvel::render
