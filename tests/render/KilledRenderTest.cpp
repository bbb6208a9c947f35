// Interrupted renders: a render killed with SIGKILL, which no handler sees, leaves nothing
// beside its target, since the file being written has no name until it is complete. And
// the two kinds of temporary file an output is written into (without a name where the file
// system allows it, else under a hidden name), each shown appearing only when complete.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/Interruption.hpp"
#include "tools/render/PartialFile.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

constexpr const char* kOldOutputBytes = "an earlier render that must survive";

struct KillCase
{
    const char* label;
    bool batch;
};

void PrintTo(const KillCase& kill, std::ostream* stream)
{
    *stream << kill.label;
}

class RenderKilled : public ::testing::TestWithParam<KillCase>
{
};

TEST_P(RenderKilled, LeavesNothingBehind)
{
    const bool batch = GetParam().batch;
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.path("in").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.path("out").c_str(), 0755), 0);
    // Long enough, in small blocks, to be killed long before its end.
    const int rate = 8000;
    const std::vector<float> signal = makeTestSignal(600 * rate, 1, rate);
    for (const char* name : {"in/one.wav", "in/two.wav"})
        writeSound(folder.path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, signal);
    writeBytes(folder.path("out/one.wav"), kOldOutputBytes);
    const auto before = snapshotTree(folder.path());

    std::vector<std::string> arguments = {folder.path("in/one.wav")};
    if (batch)
        arguments.insert(arguments.end(), {folder.path("in/two.wav"), "--out-dir", folder.path("out"), "--jobs", "2"});
    else
        arguments.push_back(folder.path("out/one.wav"));
    arguments.insert(arguments.end(), {"--block", "16"});
    const int render = startRender(arguments);

    bool writing = false;
    for (int wait = 0; wait < 20000 && !writing; ++wait)
    {
        writing = isWritingInto(render, folder.path("out"));
        if (!writing)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ::kill(render, SIGKILL);
    EXPECT_EQ(waitForRender(render), 128 + SIGKILL);
    ASSERT_TRUE(writing) << "the render was not seen writing before it was killed";
    EXPECT_EQ(snapshotTree(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Runs, RenderKilled, ::testing::Values(KillCase{"Single", false}, KillCase{"Batch", true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.label); });

struct KindCase
{
    const char* label;
    render::PartialFile::Temporary temporary;
};

void PrintTo(const KindCase& kind, std::ostream* stream)
{
    *stream << kind.label;
}

class TemporaryOutput : public ::testing::TestWithParam<KindCase>
{
protected:
    bool unnamed() const { return GetParam().temporary == render::PartialFile::Temporary::Unnamed; }

    // Creates the file and writes the bytes into it; skips where the system has no
    // O_TMPFILE for the unnamed kind.
    void start(render::PartialFile& partial, const std::string& bytes)
    {
        std::string error;
        ASSERT_TRUE(partial.create(error)) << error;
        if (unnamed() && !partial.isUnnamed())
            GTEST_SKIP() << "this file system has no O_TMPFILE: the named file stands in";
        ASSERT_EQ(::write(partial.descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_TRUE(partial.makeDurable(error)) << error;
    }

    // What the folder shows while the file is written: nothing for the unnamed kind, one
    // hidden ".partial" name for the other.
    void expectShownWhileWriting() const
    {
        EXPECT_EQ(fFolder.partialFiles().size(), unnamed() ? 0u : 1u);
    }

    TempFolder fFolder;
};

TEST_P(TemporaryOutput, AppearsOnlyOnCommitAndKeepsTheReplacedPermissions)
{
    const std::string target = fFolder.path("out.wav");
    writeBytes(target, kOldOutputBytes);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    render::PartialFile partial(target, GetParam().temporary);
    start(partial, "the new render");
    if (IsSkipped() || HasFatalFailure())
        return;
    expectShownWhileWriting();
    EXPECT_EQ(readBytes(target), kOldOutputBytes);

    std::string error;
    ASSERT_TRUE(partial.commit(error)) << error;
    EXPECT_TRUE(partial.replacedExisting());
    EXPECT_EQ(readBytes(target), "the new render");
    struct stat status = {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(fFolder.partialFiles(), std::vector<std::string>{});
}

TEST_P(TemporaryOutput, LeavesNothingWhenNotCommitted)
{
    const std::string target = fFolder.path("out.wav");
    {
        render::PartialFile partial(target, GetParam().temporary);
        start(partial, "a render that failed");
        if (IsSkipped() || HasFatalFailure())
            return;
        expectShownWhileWriting();
    }
    EXPECT_EQ(snapshotTree(fFolder.path()), (std::map<std::string, std::string>{}));
}

// With --no-overwrite, a file that takes the name while the render runs is not replaced.
TEST_P(TemporaryOutput, KeepsAFileThatAppearedMeanwhile)
{
    const std::string target = fFolder.path("out.wav");
    render::PartialFile partial(target, GetParam().temporary, render::PartialFile::Existing::Keep);
    start(partial, "the new render");
    if (IsSkipped() || HasFatalFailure())
        return;
    writeBytes(target, "written by someone else meanwhile");

    std::string error;
    EXPECT_FALSE(partial.commit(error));
    EXPECT_NE(error.find(target + " appeared while it was rendered; it was left alone"), std::string::npos) << error;
    partial.discard();
    EXPECT_EQ(readBytes(target), "written by someone else meanwhile");
    EXPECT_EQ(fFolder.partialFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TemporaryOutput,
    ::testing::Values(KindCase{"Unnamed", render::PartialFile::Temporary::Unnamed},
                      KindCase{"Named", render::PartialFile::Temporary::Named}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// The named file is removed by the termination handler: in a child of this test, which
// creates it, says so through a pipe and waits for the signal.
TEST(NamedTemporaryOutput, IsRemovedOnTermination)
{
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ready[0]);
        // The handler's "interrupted" line is not for the test's log.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        render::watchInterruptions();
        render::PartialFile partial(folder.path("out.wav"), render::PartialFile::Temporary::Named);
        std::string error;
        if (!partial.create(error))
            ::_exit(2);
        const ssize_t told = ::write(ready[1], "x", 1);
        (void)told;
        for (;;)
            ::pause();
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    struct pollfd waiting = {ready[0], POLLIN, 0};
    const bool created = ::poll(&waiting, 1, 10000) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(created) << "the child did not create its file in time";
    EXPECT_EQ(folder.partialFiles().size(), created ? 1u : 0u);
    ::kill(child, created ? SIGTERM : SIGKILL);
    EXPECT_EQ(waitForRender(child, std::chrono::seconds(10)), 128 + (created ? SIGTERM : SIGKILL));
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

} // namespace
