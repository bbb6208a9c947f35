// Every refusal: a message that names the problem, a non-zero exit, an existing output
// file that keeps its bytes, and no partial file left beside it.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::rendertest;

namespace {

// Plain text rather than sound data, so a render that truncated, rewrote or replaced the old
// output shows up as a simple difference in bytes.
constexpr const char* kOldOutputBytes = "an earlier render that must survive";

// One refusal: the command line to run and what must come back. The fixture turns the arguments
// into real paths, so the rows can stay free of folder names.
struct BadCase
{
    // Becomes the last part of the test's name through the lambda that closes the table, so it
    // must be unique there and hold nothing but letters, digits and underscores.
    const char* label;
    // Arguments with the placeholders IN (a good stereo WAV), OUT (an existing file),
    // and the names of the prepared bad files below.
    std::vector<std::string> arguments;
    // In the table, 1 goes with an input that cannot be used and with a single output that cannot
    // be created; 2 goes with a refused command line, which includes a batch folder that does not
    // exist.
    int exitCode;
    // Searched for inside standard error, not compared with all of it, so a row can leave out the
    // part of the message that holds the temporary folder's path.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadCase& bad, std::ostream* stream)
{
    *stream << bad.label;
}

// GoogleTest builds a new fixture for each row, so a row that damaged its files could not affect
// the next one.
class RenderRefusals : public ::testing::TestWithParam<BadCase>
{
protected:
    void SetUp() override
    {
        // The good input: 4800 frames at 48000 Hz, which is 0.1 s, in mono or stereo terms two
        // channels.
        writeSound(fFolder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                   makeTestSignal(4800, 2, 48000));
        // Differs from in.wav in its channel count alone, so the refusal can be put down to the
        // third channel.
        writeSound(fFolder.path("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 3,
                   makeTestSignal(4800, 3, 48000));
        // Again 0.1 s (400 frames at 4000 Hz) of ordinary stereo; the rate is the one thing wrong
        // with it.
        writeSound(fFolder.path("slow.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000, 2,
                   makeTestSignal(400, 2, 4000));
        // Exists and can be opened, but has no sound file header, so the refusal has to come from
        // reading the format and not from a missing file.
        writeBytes(fFolder.path("garbage.wav"), std::string(4096, 'x'));
        // The output has to exist before the run, or there would be nothing to show that a refusal
        // left it alone.
        writeBytes(fFolder.path("out.wav"), kOldOutputBytes);
        ::link(fFolder.path("in.wav").c_str(), fFolder.path("in-hardlink.wav").c_str());
        ::symlink(fFolder.path("in.wav").c_str(), fFolder.path("in-symlink.wav").c_str());
        // Kept for comparison after the run. The hard link and the symlink made above lead to this
        // same file, so a write through either name would change these bytes too.
        fInputBytes = readBytes(fFolder.path("in.wav"));
    }

    // IN and OUT become the prepared files; every other word that is not an option, a
    // setting or a number names a file in the test's folder.
    std::vector<std::string> expand(const std::vector<std::string>& arguments) const
    {
        // The result keeps the order and number of the arguments, so an option's value stays right
        // behind its option.
        std::vector<std::string> result;
        for (const std::string& argument : arguments)
        {
            // Text made up of digits, dots and minus signs is a number: "0" and "1.5" pass through
            // unchanged, while "in-hardlink.wav" has letters and becomes a path. A word such as
            // "--out-dir=nowhere" starts with a dash, so it also passes unchanged and its folder
            // is relative to the working directory.
            const bool isWord = argument.find_first_not_of("0123456789.-") != std::string::npos;
            if (argument == "IN" || argument == "OUT")
                result.push_back(fFolder.path(argument == "IN" ? "in.wav" : "out.wav"));
            else if (argument[0] == '-' || argument.find('=') != std::string::npos || !isWord)
                result.push_back(argument);
            else
                result.push_back(fFolder.path(argument));
        }
        return result;
    }

    TempFolder fFolder;
    std::string fInputBytes;
};

// The checks are EXPECT and not ASSERT, so a row that breaks several promises at once reports all
// of them in one run.
TEST_P(RenderRefusals, SayWhyAndLeaveTheFilesAlone)
{
    const BadCase& bad = GetParam();
    const RunResult run = runRender(expand(bad.arguments));

    EXPECT_EQ(run.exitCode, bad.exitCode) << run.err;
    // The whole of standard error is added to the failure text, since a missed substring alone
    // would not show what was said instead.
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << "stderr was: " << run.err;
    // A refusal leaves standard output empty, so a script that reads the report gets nothing it
    // could take for a result.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readBytes(fFolder.path("out.wav")), kOldOutputBytes);
    // Matters most in the rows that name in.wav, or a link to it, as the output.
    EXPECT_EQ(readBytes(fFolder.path("in.wav")), fInputBytes);
    EXPECT_EQ(fFolder.partialFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderRefusals,
    ::testing::Values(
        BadCase{"MissingInput", {"nothing.wav", "OUT"}, 1, "nothing.wav: No such file or directory"},
        BadCase{"NotASoundFile", {"garbage.wav", "OUT"}, 1, "garbage.wav as a sound file"},
        BadCase{"ThreeChannels", {"three.wav", "OUT"}, 1, "has 3 channels; only mono and stereo"},
        BadCase{"RateBelow8000", {"slow.wav", "OUT"}, 1, "sample rate of 4000 Hz"},
        BadCase{"UnknownSymbol", {"IN", "OUT", "--set", "loudness=3"}, 2, "unknown symbol 'loudness'"},
        BadCase{"MeterSymbol", {"IN", "OUT", "--set", "peak_gr=3"}, 2, "'peak_gr' is a meter and cannot be set"},
        BadCase{"WordAsValue", {"IN", "OUT", "--set", "low=abc"}, 2, "'abc' is not a number"},
        BadCase{"TrailingGarbage", {"IN", "OUT", "--set", "low=12dB"}, 2, "'12dB' is not a number"},
        BadCase{"CommaDecimal", {"IN", "OUT", "--set", "input=1,5"}, 2, "'1,5' is not a number"},
        BadCase{"NaNValue", {"IN", "OUT", "--set", "low=nan"}, 2, "'nan' is not a number"},
        BadCase{"InfinityValue", {"IN", "OUT", "--set", "output=-inf"}, 2, "'-inf' is not a number"},
        BadCase{"EmptyValue", {"IN", "OUT", "--set", "low="}, 2, "'' is not a number"},
        BadCase{"NoEqualsSign", {"IN", "OUT", "--set", "low"}, 2, "expected SYMBOL=VALUE"},
        BadCase{"ProgramZero", {"IN", "OUT", "--program", "0"}, 2,
                "there is no program 0; the programs are 1 \"01 - Instrumental equilibrada\", 2 \"02 - Graves y 808\", "
                "3 \"03 - Bateria con pegada\", 4 \"04 - Beat ya procesado\", 5 \"05 - Referencia original\""},
        BadCase{"ProgramSix", {"IN", "OUT", "--program", "6"}, 2, "there is no program 6; the programs are 1 \"01 - "},
        BadCase{"ProgramMinusOne", {"IN", "OUT", "--program", "-1"}, 2, "there is no program -1"},
        BadCase{"ProgramFraction", {"IN", "OUT", "--program", "1.5"}, 2, "no program has that name; the programs are 1"},
        BadCase{"ProgramUnknownName", {"IN", "OUT", "--program=Trap"}, 2, "no program has that name"},
        BadCase{"ProgramAmbiguousName", {"IN", "OUT", "--program=b"}, 2, "more than one program has that in its name (\"03 - Bateria con pegada\" and \"04 - Beat ya procesado\"); the programs are 1"},
        BadCase{"ProgramAndPreset", {"IN", "OUT", "--program", "1", "--preset", "any.vstpreset"}, 2,
                "--program and --preset both choose the starting settings"},
        BadCase{"JobsWithoutBatch", {"IN", "OUT", "--jobs", "2"}, 2, "--jobs is for a batch: give --out-dir DIR"},
        BadCase{"JobsZero", {"IN", "--out-dir=.", "--jobs", "0"}, 2, "--jobs 0: the number of jobs must be a whole number from 1 to 64"},
        BadCase{"BatchOfDemo", {"--demo", "OUT", "--out-dir=."}, 2, "--demo renders one file"},
        BadCase{"BatchFolderMissing", {"IN", "--out-dir", "nowhere/deeper"}, 2, "/nowhere does not exist"},
        BadCase{"BlockZero", {"IN", "OUT", "--block", "0"}, 2, "block size must be a whole number from 1"},
        BadCase{"OutputIsInput", {"IN", "IN"}, 2, "is the input file; refusing to overwrite it"},
        BadCase{"OutputIsHardLinkToInput", {"IN", "in-hardlink.wav"}, 2, "is the input file"},
        BadCase{"OutputIsSymlinkToInput", {"IN", "in-symlink.wav"}, 2, "is the input file"},
        BadCase{"OutputInMissingFolder", {"IN", "missing/out.wav"}, 1, "cannot create a file in the folder"},
        BadCase{"UnknownOutputExtension", {"IN", "out.mp3"}, 2, "use .wav, .flac, .aif, .aiff or .aifc"},
        BadCase{"FloatNeedsWav", {"IN", "out.flac", "--float"}, 2, "--float writes 32-bit float WAV"},
        BadCase{"UnknownOption", {"IN", "OUT", "--loud"}, 2, "unknown option --loud"},
        BadCase{"OneFileOnly", {"IN"}, 2, "expected an input file and an output file"},
        BadCase{"DemoWithInput", {"IN", "--demo", "OUT"}, 2, "takes no input file"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST(RenderRefusal, UnreadableInputWhenPermissionsApply)
{
    // Permission bits do not stop root from opening the file, so the render would succeed and the
    // test would fail for no fault of the renderer.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop the superuser";
    TempFolder folder;
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, makeTestSignal(480, 2, 48000));
    ::chmod(folder.path("in.wav").c_str(), 0);
    // Here out.wav does not exist beforehand, so the later check is that the refusal creates no
    // file at all.
    const RunResult run = runRender({folder.path("in.wav"), folder.path("out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    EXPECT_FALSE(fileExists(folder.path("out.wav")));
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

TEST(RenderInterrupted, TerminationRemovesThePartialFileAndKeepsTheOldOutput)
{
    TempFolder folder;
    const int rate = 48000;
    writeSound(folder.path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2,
               makeTestSignal(40 * rate, 2, rate));
    writeBytes(folder.path("out.wav"), kOldOutputBytes);

    const int render = startRender({folder.path("long.wav"), folder.path("out.wav"), "--block", "64"});
    bool writing = false;
    for (int wait = 0; wait < 20000 && !writing; ++wait)
    {
        writing = isWritingInto(render, folder.path());
        if (!writing)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    ASSERT_TRUE(writing) << "the render finished before it could be interrupted";
    ::kill(render, SIGTERM);

    EXPECT_EQ(waitForRender(render), 128 + SIGTERM);
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
    EXPECT_EQ(readBytes(folder.path("out.wav")), kOldOutputBytes);
}

TEST(RenderRefusal, UsageErrorsPointToHelp)
{
    // Neither sound file is prepared, yet status 2 is expected and not the 1 of a missing input,
    // so the program number must be refused before the input is opened.
    const RunResult run = runRender({"--program", "9", "a.wav", "b.wav"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
}

TEST(RenderCommandLine, HelpAndVersion)
{
    const RunResult help = runRender({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* mention : {"--program N|NAME", "1  01 - Instrumental equilibrada",
                                "5  05 - Referencia original (bypassed)", "--preset FILE", "--out-dir DIR", "--no-overwrite", "--jobs N", "--set SYMBOL=VALUE", "--block FRAMES", "--float",
                                "--demo OUT", "clamped", "Exit status"})
        EXPECT_NE(help.out.find(mention), std::string::npos) << mention;

    const RunResult version = runRender({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("0.1.2"), std::string::npos);
}

TEST(RenderCommandLine, SuccessfulRenderReplacesAnExistingOutput)
{
    TempFolder folder;
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, makeTestSignal(4800, 2, 48000));
    writeBytes(folder.path("out.wav"), kOldOutputBytes);
    ::chmod(folder.path("out.wav").c_str(), 0640);

    // The leading plus sign and the fraction are deliberate: both have to be accepted in a
    // setting's value.
    const RunResult run = runRender({folder.path("in.wav"), folder.path("out.wav"), "--set", "mix=+50.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The old output was plain text, so reading 4800 frames back shows both that it was replaced
    // and that the length of the input was kept.
    EXPECT_EQ(readSound(folder.path("out.wav")).info.frames, 4800);
    struct stat status = {};
    ASSERT_EQ(::stat(folder.path("out.wav").c_str(), &status), 0);
    // The mask drops the file type bits. 0640 is not the 0644 that a new file gets under the
    // common umask of 022, so a match means the old mode was carried over.
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

} // namespace
