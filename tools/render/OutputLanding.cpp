/*
 * Identifies the file an output path leads to by device and inode, and judges from that whether
 * two outputs collide, whether an output would hit another given file, and whether the target may
 * be replaced. findLanding must fill the record first; the other functions only read it, though
 * landsOn and replaceProblem also ask the file system again.
 */
#include "tools/render/OutputLanding.hpp"

#include "tools/render/PartialFile.hpp"
#include "tools/render/RegularFile.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::render {

namespace {

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool findLanding(const std::string& outputPath, OutputLanding& landing, std::string& error)
{
    landing = OutputLanding{};
    struct stat status = {};
    // Taken from the path as given, since landing.path no longer shows that a link was named.
    landing.isLink = ::lstat(outputPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    if (!followLinks(outputPath, landing.path, error))
        return false;

    // followLinks stops at the first name that is no link: lstat sees what is there.
    if (::lstat(landing.path.c_str(), &status) == 0)
    {
        landing.exists = true;
        landing.mode = status.st_mode;
        landing.known = true;
        landing.device = status.st_dev;
        landing.inode = status.st_ino;
        // name stays empty here, so two hard links to one file compare equal whatever they are
        // called.
        return true;
    }
    // With no file there yet, folder and name together identify it: "out/a.wav" and "./out/a.wav"
    // agree in both.
    if (::stat(folderOf(landing.path).c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        landing.known = true;
        landing.device = status.st_dev;
        landing.inode = status.st_ino;
        landing.name = nameOf(landing.path);
    }
    return true;
}

// An unknown landing matches nothing, not even another unknown one.
bool sameLanding(const OutputLanding& first, const OutputLanding& second)
{
    return first.known && second.known && first.exists == second.exists && first.device == second.device &&
           first.inode == second.inode && first.name == second.name;
}

bool landsOn(const OutputLanding& landing, const std::string& path)
{
    struct stat status = {};
    // exists is tested first because the inode of a landing still to be created is its folder's,
    // not a file's.
    return landing.exists && ::stat(path.c_str(), &status) == 0 && status.st_dev == landing.device &&
           status.st_ino == landing.inode;
}

std::string replaceProblem(const std::string& outputPath, const OutputLanding& landing)
{
    if (!landing.exists)
        return {};
    const std::string refused = "cannot write " + outputPath + ": ";
    if (!S_ISREG(landing.mode))
    {
        const std::string what = landing.isLink ? "it is a link to " + landing.path + ", which is " : "it is ";
        return refused + what + describeFileKind(landing.mode) + "; only a regular file is replaced";
    }
    if (::access(landing.path.c_str(), W_OK) != 0)
        return refused + std::strerror(errno);
    return {};
}

} // namespace quorvel::render
