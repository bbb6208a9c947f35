// A render whose output cannot be written whole (a full disk, here a file-size limit) is a
// failure: exit 1, a message naming the output and the system's reason, no partial file,
// and the old output keeps its bytes. And the check that stands between a written file and
// the rename: libsndfile must read it back whole.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/ReadBack.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

constexpr const char* kOldOutputBytes = "an earlier render that must survive";

struct LimitCase
{
    const char* label;
    const char* outputName;
};

void PrintTo(const LimitCase& limit, std::ostream* stream)
{
    *stream << limit.label;
}

class RenderWriteFailure : public ::testing::TestWithParam<LimitCase>
{
protected:
    // Writes a 2 s input into the folder and renders it once where nothing fails: the size
    // of the whole output in this case's container.
    static uint64_t wholeOutputSize(const TempFolder& folder, const LimitCase& limit)
    {
        const int rate = 48000;
        writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, makeTestSignal(2 * rate, 2, rate));
        const std::string whole = folder.path(std::string("whole-") + limit.outputName);
        EXPECT_EQ(runRender({folder.path("in.wav"), whole}).exitCode, 0);
        return readBytes(whole).size();
    }
};

TEST_P(RenderWriteFailure, IsReportedWithTheOutputsNameAndReasonAndKeepsTheOldFile)
{
    const LimitCase& limit = GetParam();
    TempFolder folder;
    const int rate = 48000;
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, makeTestSignal(10 * rate, 2, rate));
    const std::string out = folder.path(limit.outputName);
    writeBytes(out, kOldOutputBytes);

    // Every format needs well over 1 MB for 10 s of this signal.
    const RunResult run = runRenderWithFileSizeLimit({folder.path("in.wav"), out}, 256 * 1024);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("writing " + out + " failed: File too large"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("in.wav"), std::string::npos) << "the input is not what failed: " << run.err;
    EXPECT_EQ(run.out, "hestran-render: default settings\n") << "a failed render reports no figures";
    EXPECT_TRUE(readBytes(out) == kOldOutputBytes) << "the old output was replaced";
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

// The disk fills up at the very end, where libsndfile's FLAC encoder writes its last frame
// and the final header without telling anyone that they failed.
TEST_P(RenderWriteFailure, OnlyTheLastBytesFailing)
{
    const LimitCase& limit = GetParam();
    TempFolder folder;
    const uint64_t size = wholeOutputSize(folder, limit);
    ASSERT_FALSE(HasFailure());

    const std::string out = folder.path(limit.outputName);
    writeBytes(out, kOldOutputBytes);
    const RunResult run = runRenderWithFileSizeLimit({folder.path("in.wav"), out}, size - 16);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("writing " + out + " failed: File too large"), std::string::npos) << run.err;
    EXPECT_TRUE(readBytes(out) == kOldOutputBytes) << "the old output was replaced";
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

// A disk that is really full, and only just: a memory file system of our own with room
// for the old output and all of the new one but its last page, where the test runs as root
// (mounting needs it).
TEST_P(RenderWriteFailure, OnADiskThatFillsUpAtTheEnd)
{
    const LimitCase& limit = GetParam();
    TempFolder folder;
    const uint64_t size = wholeOutputSize(folder, limit);
    ASSERT_FALSE(HasFailure());
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t pages = 1 + size / page;  // the old output's page, the new one's but the last

    const std::string disk = folder.path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    const std::string options = "size=" + std::to_string(pages * page);
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct Unmount
    {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};

    const std::string out = disk + "/" + limit.outputName;
    writeBytes(out, kOldOutputBytes);
    const RunResult run = runRender({folder.path("in.wav"), out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("writing " + out + " failed: No space left on device"), std::string::npos) << run.err;
    EXPECT_TRUE(readBytes(out) == kOldOutputBytes) << "the old output was replaced";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{limit.outputName}) << "the partial file is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RenderWriteFailure,
    ::testing::Values(LimitCase{"Flac", "out.flac"}, LimitCase{"Wav", "out.wav"}, LimitCase{"Aiff", "out.aiff"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

// A FLAC file whose header promises what its data does not hold, and headers that say
// something else than what was rendered: each is refused, and only the whole file passes.
TEST(RenderReadBack, FindsShortAndWrongFiles)
{
    TempFolder folder;
    const int rate = 44100;
    const std::string flac = folder.path("whole.flac");
    writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, makeTestSignal(rate, 2, rate));
    const std::string whole = readBytes(flac);
    const std::string cut = folder.path("cut.flac");
    writeBytes(cut, whole.substr(0, whole.size() / 2));

    struct Check
    {
        const char* label;
        std::string path;
        render::WrittenFile expected;
        const char* problem;  // nullptr: passes
    };
    const render::WrittenFile right = {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, uint64_t(rate)};
    const Check checks[] = {
        {"whole", flac, right, nullptr},
        {"cut data", cut, right, "its last frame cannot be read back"},
        {"one frame more rendered", flac, {right.format, rate, 2, uint64_t(rate) + 1}, "it holds 44100 of the 44101 frames"},
        {"other rate", flac, {right.format, 48000, 2, uint64_t(rate)}, "with 2 channels at 44100 Hz"},
        {"other format", flac, {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, rate, 2, uint64_t(rate)},
         "reads back as FLAC 16-bit instead of FLAC 24-bit"},
        {"not a sound file", folder.path("text.flac"), right, "cannot be read back"},
    };
    writeBytes(folder.path("text.flac"), "not a sound file at all");

    for (const Check& check : checks)
    {
        const int descriptor = ::open(check.path.c_str(), O_RDONLY);
        ASSERT_GE(descriptor, 0) << check.label;
        int found = 0;
        std::string error;
        const bool passed = render::readBack(descriptor, check.expected, "OUT.flac", found, error);
        ::close(descriptor);
        if (check.problem == nullptr)
            EXPECT_TRUE(passed) << check.label << ": " << error;
        else
        {
            EXPECT_FALSE(passed) << check.label;
            EXPECT_EQ(error.rfind("writing OUT.flac failed: ", 0), 0u) << check.label << ": " << error;
            EXPECT_NE(error.find(check.problem), std::string::npos) << check.label << ": " << error;
        }
    }
}

} // namespace
