#include "tools/render/PartialFile.hpp"

#include "tools/render/Interruption.hpp"
#include "tools/render/RegularFile.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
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
// Names tried for linking an unnamed file in before giving up; each is random, so a
// second try is already rare.
constexpr int kMostNamesTried = 100;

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

// The unnamed file as a path that linkat can follow: the only way to give it a name
// without CAP_DAC_READ_SEARCH.
std::string descriptorPath(const int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The X's of a temporary name made random, as mkstemp does.
void fillRandomName(std::string& pattern)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t start = pattern.size() - kTemporarySuffixLength - 6;
    unsigned char noise[6] = {};
    if (::getrandom(noise, sizeof(noise), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(noise)))
    {
        // Without the kernel's randomness, the time still makes each try a new name.
        uint64_t ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : noise)
        {
            byte = static_cast<unsigned char>(ticks);
            ticks = ticks * 6364136223846793005u + 1442695040888963407u;
        }
    }
    for (size_t i = 0; i < sizeof(noise); ++i)
        pattern[start + i] = kLetters[noise[i] % (sizeof(kLetters) - 1)];
}

struct LinkContext
{
    std::string pattern;
    int descriptor = -1;
    int cause = 0;
};

// Links the unnamed file in under a fresh hidden name, inside the pending-file claim so a
// signal cannot fall between the link and its being noted for removal.
bool linkUnderTemporaryName(char* const path, const unsigned capacity, void* const opaque)
{
    LinkContext& context = *static_cast<LinkContext*>(opaque);
    if (context.pattern.size() >= capacity)
    {
        context.cause = ENAMETOOLONG;
        return false;
    }
    const std::string source = descriptorPath(context.descriptor);
    for (int attempt = 0; attempt < kMostNamesTried; ++attempt)
    {
        fillRandomName(context.pattern);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, context.pattern.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            std::memcpy(path, context.pattern.c_str(), context.pattern.size() + 1);
            return true;
        }
        context.cause = errno;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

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

PartialFile::PartialFile(std::string outputPath, const Temporary temporary, const Existing existing)
    : fOutputPath(std::move(outputPath)), fTemporary(temporary), fExisting(existing)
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
    if (fTemporary == Temporary::Unnamed && createUnnamed(folder))
        return true;
    return createNamed(folder, error);
}

bool PartialFile::createUnnamed(const std::string& folder)
{
#ifdef O_TMPFILE
    // Any failure here (a file system or kernel without O_TMPFILE, but also a folder that
    // cannot be written) goes on to the named file, whose failure says why in words.
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // Without /proc the file could never be given a name.
    if (::access(descriptorPath(descriptor).c_str(), F_OK) != 0)
    {
        ::close(descriptor);
        return false;
    }
    fDescriptor = descriptor;
    fUnnamed = true;
    return true;
#else
    (void)folder;
    return false;
#endif
}

bool PartialFile::createNamed(const std::string& folder, std::string& error)
{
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
    if (fDescriptor < 0 || (!fUnnamed && fTemporaryPath.empty()))
    {
        error = "nothing was written";
        return false;
    }

    // What is at the target now, which may have changed while the render ran: only a
    // regular file is replaced, and with Keep nothing is.
    struct stat existing = {};
    const bool exists = ::lstat(fTargetPath.c_str(), &existing) == 0;
    if (exists && fExisting == Existing::Keep)
    {
        error = fOutputPath + " appeared while it was rendered; it was left alone";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode))
    {
        error = "cannot write " + fOutputPath + ": " + fTargetPath + " is now " + describeFileKind(existing.st_mode) +
                "; only a regular file is replaced";
        return false;
    }

    // The temporary file is private; the result should look like any file this user
    // creates, or keep the permissions of the file it replaces.
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fDescriptor, mode) != 0)
    {
        error = "cannot put the output in place as " + fTargetPath + ": " + std::strerror(errno);
        return false;
    }
    if (fUnnamed ? !nameUnnamed(!exists, error) : !moveIntoPlace(error))
        return false;
    fReplacedExisting = exists;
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

bool PartialFile::nameUnnamed(const bool targetFree, std::string& error)
{
    // Straight under the target's name when it is free: one atomic step, no other name.
    // linkat never replaces, which is what Keep needs.
    if (targetFree || fExisting == Existing::Keep)
    {
        if (::linkat(AT_FDCWD, descriptorPath(fDescriptor).c_str(), AT_FDCWD, fTargetPath.c_str(),
                     AT_SYMLINK_FOLLOW) == 0)
            return true;
        const int cause = errno;
        if (cause == EEXIST && fExisting == Existing::Keep)
        {
            error = fOutputPath + " appeared while it was rendered; it was left alone";
            return false;
        }
        if (cause != EEXIST)
        {
            error = "cannot put the output in place as " + fTargetPath + ": " + std::strerror(cause);
            return false;
        }
        // A file took the name since it was looked at: it is replaced as any other.
    }

    LinkContext context;
    context.pattern = folderOf(fTargetPath) + "/" + kTemporaryName;
    context.descriptor = fDescriptor;
    fPendingSlot = claimPendingFile(linkUnderTemporaryName, &context);
    if (fPendingSlot < 0)
    {
        error = "cannot put the output in place as " + fTargetPath + ": " +
                std::strerror(context.cause != 0 ? context.cause : EMFILE);
        return false;
    }
    fTemporaryPath = context.pattern;
    return moveIntoPlace(error);
}

bool PartialFile::moveIntoPlace(std::string& error)
{
    int result = 0;
    if (fExisting == Existing::Keep)
    {
        result = ::renameat2(AT_FDCWD, fTemporaryPath.c_str(), AT_FDCWD, fTargetPath.c_str(), RENAME_NOREPLACE);
        // A file system that cannot refuse to replace: the check just made must do.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
            result = ::rename(fTemporaryPath.c_str(), fTargetPath.c_str());
    }
    else
        result = ::rename(fTemporaryPath.c_str(), fTargetPath.c_str());
    if (result != 0)
    {
        const int cause = errno;
        error = cause == EEXIST ? fOutputPath + " appeared while it was rendered; it was left alone"
                                : "cannot put the output in place as " + fTargetPath + ": " + std::strerror(cause);
        return false;
    }
    fTemporaryPath.clear();
    releasePendingFile(fPendingSlot);
    fPendingSlot = -1;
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
