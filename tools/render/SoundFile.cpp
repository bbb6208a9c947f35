#include "tools/render/SoundFile.hpp"

#include "tools/render/RegularFile.hpp"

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
    // libsndfile's own messages do not tell a missing file from a foreign one, and its own
    // open would wait forever on a FIFO.
    const int descriptor = openRegularFile(path, error);
    if (descriptor < 0)
        return nullptr;

    info = SF_INFO{};
    const std::lock_guard<std::mutex> lock(soundFileOpenLock());
    // libsndfile closes the descriptor with the file, and at once when it cannot open it.
    SoundFileHandle file(sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE));
    if (!file)
        error = "cannot read " + path + " as a sound file (WAV, FLAC or AIFF): " + sf_strerror(nullptr);
    return file;
}

SoundFileHandle openQuietly(const std::string& path, SF_INFO& info)
{
    std::string ignored;
    const int descriptor = openRegularFile(path, ignored);
    if (descriptor < 0)
        return nullptr;
    info = SF_INFO{};
    return SoundFileHandle(sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE));
}

} // namespace quorvel::render
