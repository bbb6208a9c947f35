// How many processor cores this process may really use: the cores its affinity allows,
// fewer when its control group (a container, a systemd slice) limits its CPU time.
#pragma once

#include <optional>
#include <string>

namespace quorvel::render {

// The CPU limit, in cores (1.5 for a quota of 150 ms per 100 ms), that the process's control
// groups set: the smallest along the path from its own group up to the root, for cgroup v2
// (cpu.max) and for v1's cpu controller (cpu.cfs_quota_us over cpu.cfs_period_us). Nothing
// when no group sets one. procCgroup and mountInfo are the texts of /proc/self/cgroup and
// /proc/self/mountinfo; rootPrefix goes in front of every mount point (a test's own tree).
std::optional<double> cgroupCpuLimit(const std::string& procCgroup, const std::string& mountInfo,
                                     const std::string& rootPrefix = "");

// The cores this process may run on (sched_getaffinity), at most the control group's limit
// rounded up; at least 1.
unsigned usableCores();

} // namespace quorvel::render
