/*
 * Tests a folder path part by part from the left; a separate call makes the folder when only its
 * last part is absent. The check creates nothing and reports through mustCreate that
 * createOutputFolder is still needed. Links to folders count as folders, since stat follows them.
 */
#include "tools/render/OutputFolder.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quorvel::render {

std::string checkOutputFolder(const std::string& folder, bool& mustCreate)
{
    mustCreate = false;
    const std::string unusable = "the output folder " + folder + " cannot be used: ";
    std::string path = folder;
    // "out/" must become "out", or "out" would count as a leading part that has to exist already;
    // "/" alone stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    // Each leading part in turn, so the message can name the first one that is wrong.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
        // For "a/b/c" the parts are "a", "a/b" and "a/b/c"; searching from index 1 keeps a leading
        // slash from giving an empty part.
        const bool last = end == std::string::npos;
        const std::string part = last ? path : path.substr(0, end);
        struct stat status = {};
        if (::stat(part.c_str(), &status) != 0)
        {
            if (errno != ENOENT)
                return unusable + part + ": " + std::strerror(errno);
            if (!last)
                return unusable + part + " does not exist";
            mustCreate = true;
            return {};
        }
        if (!S_ISDIR(status.st_mode))
            return unusable + part + " is not a folder";
        if (last)
            return {};
    }
}

bool createOutputFolder(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    // Made by someone else in the meantime: as good.
    struct stat status = {};
    if (errno == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return true;
    error = "cannot create the output folder " + folder + ": " + std::strerror(errno);
    return false;
}

} // namespace quorvel::render
