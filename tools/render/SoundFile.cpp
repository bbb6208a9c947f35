#include "SoundFile.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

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

    info = SF_INFO{};
    SoundFileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
        error = "cannot read " + path + " as a sound file (WAV, FLAC or AIFF): " + sf_strerror(nullptr);
    return file;
}

SoundFileHandle openForWriting(const int descriptor, const int format, const int sampleRate,
                               const int channels, const std::string& shownPath, std::string& error)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SoundFileHandle file(sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE));
    if (!file)
    {
        ::close(descriptor);
        error = "cannot write " + shownPath + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // Integer formats would wrap around on samples beyond full scale; clip them instead.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk of float files carries the time of writing: without it the same
    // render gives the same bytes.
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return file;
}

bool finishWriting(SoundFileHandle& file, const std::string& shownPath, std::string& error)
{
    sf_write_sync(file.get());
    const int result = sf_error(file.get());
    if (result != SF_ERR_NO_ERROR)
    {
        error = "cannot write " + shownPath + ": " + sf_error_number(result);
        file.reset();
        return false;
    }
    if (sf_close(file.release()) != 0)
    {
        error = "cannot finish writing " + shownPath;
        return false;
    }
    return true;
}

} // namespace quorvel::render
