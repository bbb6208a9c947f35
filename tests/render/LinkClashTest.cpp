// Links onto other operands: an output that lands, through a symbolic link or as a hard
// link, on an input, on the preset or on another output of the same run would overwrite a
// file the run reads or lose a render while the run reports success. Each is refused
// before the first write, naming both files, and every file stays as it was.
#include "plugin/ParamSpecs.hpp"
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

struct ClashCase
{
    const char* label;
    // Made in the test's folder before the run: "name -> text" a symbolic link,
    // "name => other" a hard link of other, "name" a file holding an earlier render.
    std::vector<std::string> made;
    // The run's arguments; "F/" stands for the test's folder.
    std::vector<std::string> arguments;
    const char* message;  // with "F/" for the folder as well
};

void PrintTo(const ClashCase& clash, std::ostream* stream)
{
    *stream << clash.label;
}

std::string expanded(const std::string& text, const std::string& folder)
{
    std::string result = text;
    for (size_t at = result.find("F/"); at != std::string::npos; at = result.find("F/", at + folder.size()))
        result.replace(at, 2, folder + "/");
    return result;
}

class RenderRunClash : public ::testing::TestWithParam<ClashCase>
{
protected:
    void SetUp() override
    {
        for (const char* sub : {"xa", "xo"})
            ASSERT_EQ(::mkdir(fFolder.path(sub).c_str(), 0755), 0);
        for (const char* input : {"xa/a.wav", "xa/b.wav"})
            writeSound(fFolder.path(input), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, makeTestSignal(800, 1, 8000));
        writeBytes(fFolder.path("p.vstpreset"),
                   readBytes(std::string(HESTRAN_PRESET_DIR) + "/" + kProgramNames[1] + ".vstpreset"));
    }

    void make(const std::string& what)
    {
        const size_t soft = what.find(" -> ");
        const size_t hard = what.find(" => ");
        if (soft != std::string::npos)
            ASSERT_EQ(::symlink(what.substr(soft + 4).c_str(), fFolder.path(what.substr(0, soft)).c_str()), 0) << what;
        else if (hard != std::string::npos)
            ASSERT_EQ(::link(fFolder.path(what.substr(hard + 4)).c_str(), fFolder.path(what.substr(0, hard)).c_str()), 0)
                << what;
        else
            writeBytes(fFolder.path(what), "an earlier render");
    }

    TempFolder fFolder;
};

TEST_P(RenderRunClash, IsRefusedBeforeAnythingIsWritten)
{
    const ClashCase& clash = GetParam();
    for (const std::string& what : clash.made)
        make(what);
    ASSERT_FALSE(HasFailure());
    const auto before = snapshotTree(fFolder.path());

    std::vector<std::string> arguments;
    for (const std::string& argument : clash.arguments)
        arguments.push_back(expanded(argument, fFolder.path()));
    const RunResult run = runRender(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(expanded(clash.message, fFolder.path())), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshotTree(fFolder.path()), before) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderRunClash,
    ::testing::Values(
        ClashCase{"OutputLinksToAnotherInput",
                  {"xo/a.wav -> ../xa/b.wav"},
                  {"F/xa/a.wav", "F/xa/b.wav", "--out-dir", "F/xo"},
                  "F/xo/a.wav is a link to F/xa/b.wav, which is an input of this run; refusing to overwrite it"},
        ClashCase{"OutputIsAHardLinkOfAnotherInput",
                  {"xo/a.wav => xa/b.wav"},
                  {"F/xa/a.wav", "F/xa/b.wav", "--out-dir", "F/xo"},
                  "F/xo/a.wav is the same file as F/xa/b.wav, which is an input of this run"},
        ClashCase{"OutputLinksToAnotherOutputNotYetWritten",
                  {"xo/a.wav -> b.wav"},
                  {"F/xa/a.wav", "F/xa/b.wav", "--out-dir", "F/xo"},
                  "F/xo/a.wav is a link to F/xo/b.wav, which is also the output of F/xa/b.wav"},
        ClashCase{"OutputLinksToAnotherOutputFromAnEarlierRun",
                  {"xo/b.wav", "xo/a.wav -> b.wav"},
                  {"F/xa/a.wav", "F/xa/b.wav", "--out-dir", "F/xo"},
                  "F/xo/a.wav is a link to F/xo/b.wav, which is also the output of F/xa/b.wav"},
        ClashCase{"TwoOutputsLinkToOneFile",
                  {"elsewhere.wav", "xo/a.wav -> ../elsewhere.wav", "xo/b.wav -> ../elsewhere.wav"},
                  {"F/xa/a.wav", "F/xa/b.wav", "--out-dir", "F/xo"},
                  "the outputs F/xo/a.wav and F/xo/b.wav both lead to"},
        ClashCase{"OutputLinksToThePreset",
                  {"out.wav -> p.vstpreset"},
                  {"F/xa/a.wav", "F/out.wav", "--preset", "F/p.vstpreset"},
                  "F/out.wav is a link to F/p.vstpreset, which is the preset of this run"},
        ClashCase{"OutputLinksToItsOwnInputThroughAFolderLink",
                  {"xl -> xa"},
                  {"F/xa/a.wav", "F/xl/a.wav"},
                  "the output F/xl/a.wav is the same file as F/xa/a.wav, which is the input file"}),
    [](const ::testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.label); });

// Outputs that only look alike are no clash: the same name in two folders, and a link to
// a file that no other operand uses.
TEST(RenderRunClash, DistinctOutputsStillRender)
{
    TempFolder folder;
    for (const char* sub : {"xa", "xo", "kept"})
        ASSERT_EQ(::mkdir(folder.path(sub).c_str(), 0755), 0);
    for (const char* input : {"xa/a.wav", "xa/b.wav"})
        writeSound(folder.path(input), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, makeTestSignal(800, 1, 8000));
    ASSERT_EQ(::symlink("../kept/a.wav", folder.path("xo/a.wav").c_str()), 0);

    const RunResult run = runRender({folder.path("xa/a.wav"), folder.path("xa/b.wav"), "--out-dir", folder.path("xo")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readSound(folder.path("kept/a.wav")).info.frames, 800);
    EXPECT_EQ(readSound(folder.path("xo/b.wav")).info.frames, 800);
}

} // namespace
