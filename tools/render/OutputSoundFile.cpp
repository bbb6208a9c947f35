/*
 * Writes a sound file through a descriptor that is already open: libsndfile encodes, and the
 * callbacks here make the system calls. They receive the OutputSoundFile as their user pointer,
 * and those that measure, seek or write leave the cause of a failure with noteSystemError. That
 * lets write, failure and close report the system's reason ahead of libsndfile's. open has to
 * succeed before frames or strings go in, and close ends the libsndfile handle but not the
 * descriptor.
 */
#include "tools/render/OutputSoundFile.hpp"

#include "tools/render/SoundFile.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

OutputSoundFile& fileOf(void* const user)
{
    return *static_cast<OutputSoundFile*>(user);
}

sf_count_t lengthOf(void* const user)
{
    struct stat status = {};
    if (::fstat(fileOf(user).descriptor(), &status) != 0)
    {
        fileOf(user).noteSystemError(errno);
        return -1;
    }
    return status.st_size;
}

sf_count_t seekTo(const sf_count_t offset, const int whence, void* const user)
{
    const off_t position = ::lseek(fileOf(user).descriptor(), offset, whence);
    if (position < 0)
        fileOf(user).noteSystemError(errno);
    return position;
}

// Goes on after short reads and interrupted calls until count is reached. At the end of the file
// or on an error it returns what it has so far, which libsndfile sees as a short read.
sf_count_t readFrom(void* const buffer, const sf_count_t count, void* const user)
{
    sf_count_t done = 0;
    while (done < count)
    {
        const ssize_t got = ::read(fileOf(user).descriptor(), static_cast<char*>(buffer) + done,
                                   static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The system may take only part of a buffer: if 1000 of 4096 bytes go out, the next call starts at
// byte 1000.
sf_count_t writeTo(const void* const buffer, const sf_count_t count, void* const user)
{
    sf_count_t done = 0;
    while (done < count)
    {
        const ssize_t put = ::write(fileOf(user).descriptor(), static_cast<const char*>(buffer) + done,
                                    static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            // A write that takes 0 bytes sets no errno, so a full disk is recorded as the cause;
            // otherwise the failure would pass without one.
            fileOf(user).noteSystemError(put < 0 ? errno : ENOSPC);
            break;
        }
        done += put;
    }
    return done;
}

sf_count_t positionOf(void* const user)
{
    return ::lseek(fileOf(user).descriptor(), 0, SEEK_CUR);
}

// The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO gDescriptorIo = {lengthOf, seekTo, readFrom, writeTo, positionOf};

// Every text libsndfile knows but the software name, which names the program that wrote
// the file: that is no longer the input's.
const int kCarriedStrings[] = {SF_STR_TITLE,   SF_STR_COPYRIGHT, SF_STR_ARTIST,
                               SF_STR_COMMENT, SF_STR_DATE,      SF_STR_ALBUM,
                               SF_STR_LICENSE, SF_STR_TRACKNUMBER, SF_STR_GENRE};

} // namespace

OutputSoundFile::OutputSoundFile(const int descriptor, std::string shownPath)
    : fDescriptor(descriptor), fShownPath(std::move(shownPath))
{
}

// The result of this close is dropped, so a caller that needs to know whether the file was
// finished must call close itself.
OutputSoundFile::~OutputSoundFile()
{
    if (fFile != nullptr)
        sf_close(fFile);
}

bool OutputSoundFile::open(const int format, const int sampleRate, const int channels, std::string& error)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    // Held until the function returns, because sf_strerror with a null handle reads an error
    // shared by the whole library, which another open could replace.
    const std::lock_guard<std::mutex> lock(soundFileOpenLock());
    fFile = sf_open_virtual(&gDescriptorIo, SFM_WRITE, &info, this);
    if (fFile == nullptr)
    {
        error = "cannot write " + fShownPath + ": " +
                (fSystemError != 0 ? std::strerror(fSystemError) : sf_strerror(nullptr));
        return false;
    }
    // Integer formats would wrap around on samples beyond full scale; clip them instead.
    sf_command(fFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk of float files carries the time of writing: without it the same
    // render gives the same bytes.
    sf_command(fFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return true;
}

// Needs an open output. A null input has no texts to give and leaves the output as it is.
void OutputSoundFile::copyStrings(SNDFILE* const input)
{
    if (input == nullptr)
        return;
    for (const int kind : kCarriedStrings)
    {
        // A container without room for a kind refuses it; the others still go in.
        if (const char* const text = sf_get_string(input, kind))
            sf_set_string(fFile, kind, text);
    }
}

bool OutputSoundFile::write(const float* const interleaved, const int64_t frames)
{
    // A noted system error fails this and every later write, even when libsndfile reports the full
    // frame count.
    return sf_writef_float(fFile, interleaved, frames) == frames && fSystemError == 0;
}

std::string OutputSoundFile::failure() const
{
    return "writing " + fShownPath + " failed: " +
           (fSystemError != 0 ? std::strerror(fSystemError) : sf_strerror(fFile));
}

bool OutputSoundFile::close(std::string& error)
{
    // Closing can still write, as libsndfile completes the header here, so the system error is
    // looked at only afterwards. The handle is gone even on failure: it is cleared to keep the
    // destructor from closing it twice, and the text comes from the result number.
    const int result = sf_close(fFile);
    fFile = nullptr;
    if (fSystemError != 0 || result != 0)
    {
        error = "writing " + fShownPath + " failed: " +
                (fSystemError != 0 ? std::strerror(fSystemError) : sf_error_number(result));
        return false;
    }
    return true;
}

void OutputSoundFile::noteSystemError(const int cause) noexcept
{
    // The first cause is kept, since later errors may only follow from it.
    if (fSystemError == 0)
        fSystemError = cause;
}

} // namespace quorvel::render
