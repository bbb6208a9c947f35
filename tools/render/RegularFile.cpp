/*
 * Opens a path for reading only when it leads to a regular file, and puts any other kind into
 * words. The name is examined with stat before the open and the descriptor with fstat after it, so
 * the second answer concerns the very file that will be read. On success the caller owns the
 * descriptor; on failure nothing stays open and error is set.
 */
#include "tools/render/RegularFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

std::string notRegular(const std::string& path, const mode_t mode)
{
    return "cannot read " + path + ": it is " + describeFileKind(mode) + ", not a regular file";
}

} // namespace

const char* describeFileKind(const mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    // Only a mode from lstat can get here; the stat and fstat below never report a link.
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "a special file";
}

int openRegularFile(const std::string& path, std::string& error)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Refused before the open, since opening some devices already has an effect.
    if (!S_ISREG(status.st_mode))
    {
        error = notRegular(path, status.st_mode);
        return -1;
    }
    // O_NONBLOCK: should a FIFO have taken the name since, the open returns at once.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(descriptor, &status) != 0)
    {
        // Composed before close, which could overwrite errno.
        error = "cannot open " + path + ": " + std::strerror(errno);
        ::close(descriptor);
        return -1;
    }
    if (!S_ISREG(status.st_mode))
    {
        error = notRegular(path, status.st_mode);
        ::close(descriptor);
        return -1;
    }
    // Reads of a regular file never block anyway; the flag is only cleared so that nothing
    // downstream meets it.
    const int flags = ::fcntl(descriptor, F_GETFL);
    // If the flags cannot be read, the file is still returned, with O_NONBLOCK left on.
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}

} // namespace quorvel::render
