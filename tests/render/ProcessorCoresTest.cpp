// The CPU limit of the process's control groups, read from a tree laid out as the kernel
// shows it: cgroup v2's cpu.max and v1's quota and period, the smallest along the path.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/ProcessorCores.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

// Checks how render::cgroupCpuLimit turns control group files into a number of cores. Each case
// supplies the process's group list and mount table as text, and the files to create below a
// temporary root that stands in for the real one. The test writes those files, calls the function
// once and compares the result, where an empty optional means no limit.
struct LimitFile
{
    const char* path;  // below the tree's root
    const char* text;
};

struct CgroupCase
{
    const char* label;
    // Text in the form of /proc/self/cgroup, one "id:controllers:path" per line; cgroup v2 uses
    // "0::path".
    const char* procCgroup;
    // Text in the form of /proc/self/mountinfo: the fourth field is the part of the hierarchy that
    // is mounted, the fifth is where.
    const char* mountInfo;
    std::vector<LimitFile> files;
    std::optional<double> cores;
};

void PrintTo(const CgroupCase& cgroup, std::ostream* stream)
{
    *stream << cgroup.label;
}

class CgroupLimit : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(CgroupLimit, IsTheSmallestQuotaOnThePath)
{
    const CgroupCase& cgroup = GetParam();
    TempFolder tree;
    for (const LimitFile& file : cgroup.files)
    {
        // Joined as strings on purpose of the leading slash: the path operator / would drop the
        // root before an absolute path and point at the real /sys.
        const std::filesystem::path path = tree.path() + file.path;
        std::filesystem::create_directories(path.parent_path());
        writeBytes(path.string(), file.text);
    }
    EXPECT_EQ(render::cgroupCpuLimit(cgroup.procCgroup, cgroup.mountInfo, tree.path()), cgroup.cores);
}

constexpr const char* kMountV2 = "35 24 0:30 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
// A mixed layout: the cpu controller sits on a v1 mount while a cgroup2 mount exists beside it, so
// the limit has to come from the v1 files.
constexpr const char* kMountV1 =
    "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "38 36 0:34 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "39 36 0:35 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// Cores are quota divided by period. In the first case the group itself says "max", so its
// parent's 250000 / 100000 gives 2.5; in the second 0.5 wins over the parent's 4.
// V1MountShowsTheGroupItself mounts /docker/x directly, so its files lie at the mount point
// without that path repeated. A v1 quota of -1 means no limit, as "max" does in v2.
INSTANTIATE_TEST_SUITE_P(
    Table, CgroupLimit,
    ::testing::Values(
        CgroupCase{"V2ParentLimitsTheGroup",
                   "0::/user.slice/app.scope\n",
                   kMountV2,
                   {{"/sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n"},
                    {"/sys/fs/cgroup/user.slice/cpu.max", "250000 100000\n"}},
                   2.5},
        CgroupCase{"V2SmallestOnThePath",
                   "0::/a/b\n",
                   kMountV2,
                   {{"/sys/fs/cgroup/a/b/cpu.max", "50000 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
                   0.5},
        CgroupCase{"V2ContainerSeesItsGroupAsRoot",
                   "0::/\n",
                   kMountV2,
                   {{"/sys/fs/cgroup/cpu.max", "150000 100000\n"}},
                   1.5},
        CgroupCase{"V2NoLimit", "0::/\n", kMountV2, {{"/sys/fs/cgroup/cpu.max", "max 100000\n"}}, std::nullopt},
        CgroupCase{"V1Quota",
                   "5:memory:/docker/x\n4:cpu,cpuacct:/docker/x\n0::/docker/x\n",
                   kMountV1,
                   {{"/sys/fs/cgroup/cpu,cpuacct/docker/x/cpu.cfs_quota_us", "200000\n"},
                    {"/sys/fs/cgroup/cpu,cpuacct/docker/x/cpu.cfs_period_us", "100000\n"}},
                   2.0},
        CgroupCase{"V1MountShowsTheGroupItself",
                   "4:cpu,cpuacct:/docker/x\n",
                   "37 36 0:33 /docker/x /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n",
                   {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "300000\n"},
                    {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
                   3.0},
        CgroupCase{"V1NoQuota",
                   "4:cpu,cpuacct:/\n",
                   kMountV1,
                   {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
                    {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
                   std::nullopt},
        CgroupCase{"NoFilesAtAll", "0::/\n", kMountV2, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<CgroupCase>& info) { return std::string(info.param.label); });

} // namespace
