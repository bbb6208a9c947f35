// What the renderer does with what is already there: --no-overwrite leaves an existing
// output alone and says it was skipped, so an interrupted batch run again renders only
// what is missing; without it, a line says that a file was replaced. And the batch's
// output folder: made when only its last part is missing, else the missing part named.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel::rendertest;

namespace {

// Plain text that no render could produce, so finding it unchanged proves the file was left alone,
// and reading sound from that path proves it was replaced.
constexpr const char* kOldOutputBytes = "an earlier render that must survive";

// Three mono inputs of 800 frames, a tenth of a second each, and an output folder that starts
// empty. Each test puts in the old files it needs.
class ExistingOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(fFolder.path("in").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fFolder.path("out").c_str(), 0755), 0);
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            writeSound(fFolder.path(std::string("in/") + name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                       makeTestSignal(800, 1, 8000));
    }

    // The arguments for rendering all three inputs into out/, where each output keeps its input's
    // file name. The options go last, so an empty list gives the plain batch.
    std::vector<std::string> batch(const std::vector<std::string>& options) const
    {
        std::vector<std::string> arguments = {fFolder.path("in/a.wav"), fFolder.path("in/b.wav"),
                                              fFolder.path("in/c.wav"), "--out-dir", fFolder.path("out")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }

    TempFolder fFolder;
};

TEST_F(ExistingOutput, IsSkippedWithNoOverwriteAndOnlyTheMissingAreRendered)
{
    // Only b.wav has an output already, so a.wav and c.wav are the ones left to render.
    writeBytes(fFolder.path("out/b.wav"), kOldOutputBytes);
    const RunResult run = runRender(batch({"--no-overwrite"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(fFolder.path("out/b.wav")), kOldOutputBytes);
    // As many frames as the input has, so the missing outputs are complete and not merely present.
    EXPECT_EQ(readSound(fFolder.path("out/a.wav")).info.frames, 800);
    EXPECT_EQ(readSound(fFolder.path("out/c.wav")).info.frames, 800);
    EXPECT_NE(run.out.find(fFolder.path("in/b.wav") + " -> " + fFolder.path("out/b.wav") + " skipped: " +
                           fFolder.path("out/b.wav") + " already exists"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("2 of 3 files rendered, 0 failed, 1 skipped"), std::string::npos) << run.out;
    // Skipping must not be reported as replacing, and the two new outputs replaced nothing.
    EXPECT_EQ(run.out.find("replaced"), std::string::npos) << run.out;

    // The same run again renders nothing.
    const std::string rendered = readBytes(fFolder.path("out/a.wav"));
    // By now all three outputs exist, two from the first run and the old b.wav, so this run has
    // nothing left to do.
    const RunResult again = runRender(batch({"--no-overwrite"}));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Equal bytes alone could also come from rendering the same sound again, so the skipped line
    // and the count are checked as well.
    EXPECT_EQ(readBytes(fFolder.path("out/a.wav")), rendered);
    EXPECT_NE(again.out.find(fFolder.path("in/a.wav") + " -> " + fFolder.path("out/a.wav") + " skipped"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("0 of 3 files rendered, 0 failed, 3 skipped"), std::string::npos) << again.out;
}

TEST_F(ExistingOutput, IsSkippedWithNoOverwriteInASingleRender)
{
    writeBytes(fFolder.path("out/a.wav"), kOldOutputBytes);
    const RunResult run = runRender({fFolder.path("in/a.wav"), fFolder.path("out/a.wav"), "--no-overwrite"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Compared as a whole, not searched: a skipped single render prints this one line, with no
    // figures and no summary.
    EXPECT_EQ(run.out, "hestran-render: " + fFolder.path("in/a.wav") + " -> " + fFolder.path("out/a.wav") +
                           " skipped: " + fFolder.path("out/a.wav") + " already exists\n");
    EXPECT_EQ(readBytes(fFolder.path("out/a.wav")), kOldOutputBytes);
}

TEST_F(ExistingOutput, IsReplacedWithALineThatSaysSo)
{
    writeBytes(fFolder.path("out/b.wav"), kOldOutputBytes);
    const RunResult run = runRender(batch({}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The old text is no sound file, so reading 800 frames here shows that the render took its
    // place.
    EXPECT_EQ(readSound(fFolder.path("out/b.wav")).info.frames, 800);
    const std::string said = "replaced the file that was at ";
    EXPECT_NE(run.out.find(said + fFolder.path("out/b.wav")), std::string::npos) << run.out;
    // The folder held only b.wav before the batch, so a message for a.wav would be false.
    EXPECT_EQ(run.out.find(said + fFolder.path("out/a.wav")), std::string::npos) << "a.wav was new: " << run.out;

    // The batch has just made out/a.wav, so the same path that was new above is now an existing
    // output, this time for a single render.
    const RunResult single = runRender({fFolder.path("in/a.wav"), fFolder.path("out/a.wav")});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_NE(single.out.find(said + fFolder.path("out/a.wav")), std::string::npos) << single.out;
}

TEST_F(ExistingOutput, FolderIsMadeWhenItsParentExists)
{
    // The fixture has made out/, so only the last part of this path is missing.
    const std::string made = fFolder.path("out/new");
    const RunResult run = runRender({fFolder.path("in/a.wav"), "--out-dir", made});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("created the output folder " + made), std::string::npos) << run.out;
    // Even a single input takes its own file name inside the folder given with --out-dir.
    EXPECT_EQ(readSound(made + "/a.wav").info.frames, 800);
}

TEST_F(ExistingOutput, FolderWithAMissingOrWrongPartIsRefusedNamingIt)
{
    // A plain file that one of the paths below tries to pass through as if it were a folder.
    writeBytes(fFolder.path("out/file.wav"), kOldOutputBytes);
    struct FolderCase
    {
        std::string folder;
        std::string problem;
    };
    // The message must name the first part that stops the path. For out/missing/deeper/new that is
    // out/missing, not the folder "deeper" below it.
    const FolderCase cases[] = {
        {fFolder.path("missing/new"), fFolder.path("missing") + " does not exist"},
        {fFolder.path("out/missing/deeper/new"), fFolder.path("out/missing") + " does not exist"},
        {fFolder.path("out/file.wav/new"), fFolder.path("out/file.wav") + " is not a folder"},
    };
    // One snapshot serves all three runs: none may leave behind part of a path it started to make.
    const auto before = snapshotTree(fFolder.path());
    for (const FolderCase& wrong : cases)
    {
        const RunResult run = runRender({fFolder.path("in/a.wav"), "--out-dir", wrong.folder});
        // The folder is refused with exit code 2, and the loop goes on to the other cases even if
        // this check fails.
        EXPECT_EQ(run.exitCode, 2) << wrong.folder;
        EXPECT_NE(run.err.find("the output folder " + wrong.folder + " cannot be used: " + wrong.problem),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(snapshotTree(fFolder.path()), before);
}

} // namespace
