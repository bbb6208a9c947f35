/*
 * Opens sound files for reading through libsndfile, asking the system about the path first so that
 * a missing, unreadable or folder path gets its own reason before the library is tried.
 */
#include "tools/render/SoundFile.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

std::mutex& soundFileOpenLock()
{
    // A function-local static is built once, even when several threads make the first call
    // together.
    static std::mutex lock;
    return lock;
}

SoundFileHandle openForReading(const std::string& path, SF_INFO& info, std::string& error)
{
    // libsndfile's own messages do not tell a missing file from a foreign one.
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "cannot read " + path + ": it is a folder";
        return nullptr;
    }
    if (::access(path.c_str(), R_OK) != 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }

    // sf_open also reads the format field here, so values left from an earlier file are cleared
    // first.
    info = SF_INFO{};
    const std::lock_guard<std::mutex> lock(soundFileOpenLock());
    SoundFileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        error = "cannot read " + path + " as a sound file (WAV, FLAC or AIFF): " + sf_strerror(nullptr);
    return file;
}

} // namespace quorvel::render
