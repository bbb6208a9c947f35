#include "tools/render/PartialFile.hpp"

#include "tools/render/Interruption.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

// The same limit the system applies when it resolves a path.
constexpr int kMostLinksFollowed = 40;
// Fixed and short: it must fit wherever the output's own name fits, whatever that name's
// length.
constexpr const char* kTemporaryName = ".hestran-XXXXXX.partial";
constexpr int kTemporarySuffixLength = 8;  // ".partial"

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

struct CreateContext
{
    std::string pattern;
    int descriptor = -1;
    int cause = 0;
};

bool createTemporary(char* const path, const unsigned capacity, void* const opaque)
{
    CreateContext& context = *static_cast<CreateContext*>(opaque);
    if (context.pattern.size() >= capacity)
    {
        context.cause = ENAMETOOLONG;
        return false;
    }
    context.descriptor = ::mkstemps(context.pattern.data(), kTemporarySuffixLength);
    context.cause = errno;
    if (context.descriptor < 0)
        return false;
    std::memcpy(path, context.pattern.c_str(), context.pattern.size() + 1);
    return true;
}

} // namespace

bool followLinks(const std::string& path, std::string& target, std::string& error)
{
    target = path;
    for (int step = 0; step < kMostLinksFollowed; ++step)
    {
        struct stat status = {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;  // no such file yet, or the file at the end of the chain

        std::string destination(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), destination.data(), destination.size());
        if (length < 0)
        {
            error = "cannot read the link " + target + ": " + std::strerror(errno);
            return false;
        }
        destination.resize(static_cast<size_t>(length));
        target = !destination.empty() && destination[0] == '/' ? destination
                                                               : folderOf(target) + "/" + destination;
    }
    error = "cannot follow the link " + path + ": " + std::strerror(ELOOP);
    return false;
}

PartialFile::PartialFile(std::string outputPath)
    : fOutputPath(std::move(outputPath))
{
}

PartialFile::~PartialFile()
{
    discard();
}

bool PartialFile::create(std::string& error)
{
    if (!followLinks(fOutputPath, fTargetPath, error))
        return false;

    const std::string folder = folderOf(fTargetPath);
    CreateContext context;
    context.pattern = folder + "/" + kTemporaryName;
    fPendingSlot = claimPendingFile(createTemporary, &context);
    if (fPendingSlot < 0)
    {
        error = "cannot create a file in the folder " + folder + ": " +
                std::strerror(context.cause != 0 ? context.cause : EMFILE);
        return false;
    }
    fTemporaryPath = context.pattern;
    fDescriptor = context.descriptor;
    return true;
}

bool PartialFile::makeDurable(std::string& error)
{
    if (::fsync(fDescriptor) != 0)
    {
        error = "writing " + fOutputPath + " failed: " + std::strerror(errno);
        return false;
    }
    return true;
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
    if (::fchmod(fDescriptor, mode) != 0 || ::rename(fTemporaryPath.c_str(), fTargetPath.c_str()) != 0)
    {
        error = "cannot put the output in place as " + fTargetPath + ": " + std::strerror(errno);
        return false;
    }
    fTemporaryPath.clear();
    releasePendingFile(fPendingSlot);
    fPendingSlot = -1;
    ::close(fDescriptor);
    fDescriptor = -1;

    // The new name is durable only once its folder is. Some file systems cannot sync a
    // folder at all (EINVAL); only a failed write to the disk is worth reporting.
    const int folder = ::open(folderOf(fTargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool failed = folder >= 0 && ::fsync(folder) != 0 && errno == EIO;
    const int cause = errno;
    if (folder >= 0)
        ::close(folder);
    if (failed)
    {
        error = "cannot make the new name of " + fTargetPath + " durable: " + std::strerror(cause);
        return false;
    }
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
    }
    releasePendingFile(fPendingSlot);
    fPendingSlot = -1;
}

} // namespace quorvel::render
