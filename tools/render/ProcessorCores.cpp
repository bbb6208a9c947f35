/*
 * Finds how many cores are worth using: the affinity mask gives a count, and the CPU quota of the
 * control groups may lower it. cgroupCpuLimit goes through the process's group lines, looks up the
 * mount that shows each hierarchy, and climbs from the group's folder to the mount point, reading
 * the limit files on the way. A file that is missing or cannot be parsed counts as no limit, so
 * nothing here reports an error.
 */
#include "tools/render/ProcessorCores.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace quorvel::render {

namespace {

std::string fileText(const std::string& path)
{
    // A file that cannot be opened gives an empty text, from which limitIn then reads no number.
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> words(const std::string& line, const char separator)
{
    std::vector<std::string> found;
    std::istringstream stream(line);
    for (std::string word; std::getline(stream, word, separator);)
        found.push_back(word);
    return found;
}

// Compares whole names, so "cpu" is found in "cpu,cpuacct" but not in "cpuset,cpuacct".
bool listHas(const std::string& commaList, const std::string& name)
{
    const std::vector<std::string> names = words(commaList, ',');
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A mounted control-group hierarchy: the group path its mount point shows, and where.
struct Hierarchy
{
    std::string root;        // the group the mount point shows, "/" for the whole tree
    std::string mountPoint;
};

// mountinfo lines: id, parent, device, root, mount point, options, optional fields, "-",
// file system type, source, super options.
std::optional<Hierarchy> findHierarchy(const std::string& mountInfo, const bool version2)
{
    std::istringstream lines(mountInfo);
    for (std::string line; std::getline(lines, line);)
    {
        const std::vector<std::string> fields = words(line, ' ');
        // The number of optional fields varies, so what follows them is counted from the dash:
        // dash[1] is the type and dash[3] the super options. The size checks below make sure that
        // these, and fields 3 and 4, exist.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        // For v1 both the type and the cpu controller must match, because v1 can mount its
        // controllers as separate hierarchies and only the cpu one holds the quota files.
        if (version2 ? type == "cgroup2" : type == "cgroup" && listHas(dash[3], "cpu"))
            return Hierarchy{fields[3], fields[4]};
    }
    return std::nullopt;
}

// Cores that one group's files allow, if they set a limit.
std::optional<double> limitIn(const std::string& folder, const bool version2)
{
    double quota = 0.0;
    double period = 0.0;
    if (version2)
    {
        // "max 100000" (no limit) or "150000 100000".
        std::istringstream text(fileText(folder + "/cpu.max"));
        std::string first;
        if (!(text >> first) || first == "max" || !(text >> period))
            return std::nullopt;
        // "150000 100000" gives quota 150000 and period 100000, so 1.5 cores. A first word that is
        // no number becomes 0 and is dropped below as no limit.
        quota = std::strtod(first.c_str(), nullptr);
    }
    else
    {
        // A quota of -1 is no limit.
        std::istringstream quotaText(fileText(folder + "/cpu.cfs_quota_us"));
        std::istringstream periodText(fileText(folder + "/cpu.cfs_period_us"));
        if (!(quotaText >> quota) || !(periodText >> period))
            return std::nullopt;
    }
    // The v1 quota of -1 ends here, and a period of 0 never reaches the division.
    if (quota <= 0.0 || period <= 0.0)
        return std::nullopt;
    return quota / period;
}

// The smallest limit from the group's own folder up to the mount point.
std::optional<double> smallestLimit(const Hierarchy& hierarchy, const std::string& group,
                                    const std::string& rootPrefix, const bool version2)
{
    // The part of the group's path below what the mount point shows.
    std::string below = group;
    // With root "/pod/a" and group "/pod/a/job", what is left is "/job", the folder below the
    // mount point. A group that does not begin with the root keeps its whole path.
    if (hierarchy.root != "/" && below.compare(0, hierarchy.root.size(), hierarchy.root) == 0)
        below = below.substr(hierarchy.root.size());
    // The root group's folder is the mount point itself; left as "/", it would be read twice.
    if (below == "/")
        below.clear();

    std::optional<double> smallest;
    for (;;)
    {
        const std::optional<double> limit = limitIn(rootPrefix + hierarchy.mountPoint + below, version2);
        if (limit && (!smallest || *limit < *smallest))
            smallest = limit;
        if (below.empty())
            return smallest;
        // Drops the last folder name: "/a/b" is followed by "/a", then by the empty path, which
        // reads the mount point and ends the loop.
        below = below.substr(0, below.find_last_of('/'));
    }
}

} // namespace

std::optional<double> cgroupCpuLimit(const std::string& procCgroup, const std::string& mountInfo,
                                     const std::string& rootPrefix)
{
    std::optional<double> smallest;
    // /proc/self/cgroup lines: "0::/path" for v2, "4:cpu,cpuacct:/path" for v1.
    std::istringstream lines(procCgroup);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Everything after the second colon, so a colon inside the group's name is kept.
        const std::string group = line.substr(second + 1);
        const bool version2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!version2 && !listHas(controllers, "cpu"))
            continue;
        const std::optional<Hierarchy> hierarchy = findHierarchy(mountInfo, version2);
        if (!hierarchy)
            continue;
        const std::optional<double> limit = smallestLimit(*hierarchy, group, rootPrefix, version2);
        // Both a v2 and a v1 line may give a limit on a system that mounts both; the tighter one
        // counts.
        if (limit && (!smallest || *limit < *smallest))
            smallest = limit;
    }
    return smallest;
}

unsigned usableCores()
{
    unsigned cores = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    // Reached when the affinity call fails, for instance on a machine with more processors than
    // cpu_set_t can hold. hardware_concurrency may itself return 0, which the final max turns into
    // 1.
    if (cores == 0)
        cores = std::thread::hardware_concurrency();

    const std::optional<double> limit =
        cgroupCpuLimit(fileText("/proc/self/cgroup"), fileText("/proc/self/mountinfo"));
    // A limit of 1.5 allows 2 cores and 0.5 allows 1; a limit above the affinity count changes
    // nothing.
    if (limit)
        cores = std::min(cores, static_cast<unsigned>(std::ceil(*limit)));
    return std::max(cores, 1u);
}

} // namespace quorvel::render
