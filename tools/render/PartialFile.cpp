#include "PartialFile.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

// The one temporary file the signal handler removes; a plain array, since a handler may
// only call async-signal-safe functions such as unlink.
char gPendingPath[PATH_MAX + 64] = {};

void removePendingAndExit(const int signalNumber)
{
    if (gPendingPath[0] != '\0')
        ::unlink(gPendingPath);
    ::_exit(128 + signalNumber);
}

void watchSignals(const bool on)
{
    struct sigaction action = {};
    action.sa_handler = on ? removePendingAndExit : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signalNumber, &action, nullptr);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

PartialFile::PartialFile(std::string targetPath)
    : fTargetPath(std::move(targetPath))
{
}

PartialFile::~PartialFile()
{
    discard();
}

bool PartialFile::create(std::string& error)
{
    const std::string folder = folderOf(fTargetPath);
    std::string pattern = folder + "/." + nameOf(fTargetPath) + ".partial-XXXXXX";
    if (pattern.size() >= sizeof(gPendingPath))
    {
        error = "the output path is too long: " + fTargetPath;
        return false;
    }

    // Signals wait until the handler knows the name, or one arriving between the file's
    // creation and the recording of its name would leave it behind.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&blocked, signalNumber);
    ::sigprocmask(SIG_BLOCK, &blocked, &previous);
    watchSignals(true);
    const int descriptor = ::mkstemp(pattern.data());
    const int cause = errno;
    if (descriptor >= 0)
        std::snprintf(gPendingPath, sizeof(gPendingPath), "%s", pattern.c_str());
    else
        watchSignals(false);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);

    if (descriptor < 0)
    {
        error = "cannot create a file in the folder " + folder + ": " + std::strerror(cause);
        return false;
    }
    fTemporaryPath = pattern;
    fDescriptor = descriptor;
    return true;
}

int PartialFile::releaseDescriptor() noexcept
{
    const int descriptor = fDescriptor;
    fDescriptor = -1;
    return descriptor;
}

bool PartialFile::commit(std::string& error)
{
    if (fTemporaryPath.empty())
    {
        error = "nothing was written";
        return false;
    }

    // mkstemp makes the file private; the result should look like any file this user
    // creates, or keep the permissions of the file it replaces.
    struct stat existing = {};
    const mode_t mode = ::stat(fTargetPath.c_str(), &existing) == 0
                            ? (existing.st_mode & 07777)
                            : (0666 & ~currentUmask());
    if (::chmod(fTemporaryPath.c_str(), mode) != 0 ||
        ::rename(fTemporaryPath.c_str(), fTargetPath.c_str()) != 0)
    {
        error = "cannot put the output in place as " + fTargetPath + ": " + std::strerror(errno);
        return false;
    }
    fTemporaryPath.clear();
    gPendingPath[0] = '\0';
    watchSignals(false);
    return true;
}

void PartialFile::discard() noexcept
{
    if (fDescriptor >= 0)
    {
        ::close(fDescriptor);
        fDescriptor = -1;
    }
    if (!fTemporaryPath.empty())
    {
        ::unlink(fTemporaryPath.c_str());
        fTemporaryPath.clear();
        gPendingPath[0] = '\0';
        watchSignals(false);
    }
}

} // namespace quorvel::render
