// What the renderer tells the user: the settings it applies in one line before the render,
// a note for each value it clamps, which program a word on the command line finds, the true
// peaks of what it read, and a bypassed render reported as the dry input it is.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sched.h>
#include <sys/stat.h>

using namespace quorvel::rendertest;

namespace {

// Runs the renderer on small generated sound files and checks its exit code and the wording of its
// output and error text. A fixture writes one stereo float input for each test, and the
// parameterized suites built on it feed tables of options and expected phrases through the same
// render call. The dry-render suite also reads back the written samples and repeats its case as a
// batch. The last test does without the fixture: it narrows its own core affinity around a batch
// run.
constexpr int kRate = 8000;

// GoogleTest builds a new fixture object for each test and constructs the members before SetUp, so
// the folder and the signal are ready when in.wav is written, and each case gets its own copy.
class RenderReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSound(fFolder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, fSignal);
    }

    // The options follow the two paths in the order given, which matters when a control is set
    // twice. The output is out.wav each time, so a second render in one test writes over the
    // first.
    RunResult render(const std::vector<std::string>& options, const std::string& input = "in.wav")
    {
        std::vector<std::string> arguments = {fFolder.path(input), fFolder.path("out.wav")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runRender(arguments);
    }

    TempFolder fFolder;
    // A quarter of a second: 8000 / 4 = 2000 frames of two interleaved channels, 4000 samples in
    // all.
    std::vector<float> fSignal = makeTestSignal(kRate / 4, 2, kRate);
};

struct SaidCase
{
    // Becomes part of the test's name through the lambdas below, so it must be unique within its
    // table and hold no spaces or dashes.
    const char* label;
    std::vector<std::string> options;
    const char* said;  // the whole line, or for a refusal the part of its message
};

void PrintTo(const SaidCase& said, std::ostream* stream)
{
    *stream << said.label;
}

class SettingsLine : public RenderReport, public ::testing::WithParamInterface<SaidCase> {};

// The line comes first, before the render's report, and names what was applied.
TEST_P(SettingsLine, NamesWhatIsAppliedBeforeTheRender)
{
    const SaidCase& said = GetParam();
    const RunResult run = render(said.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // rfind from position 0 can match only at the very beginning, so this is a prefix test; the
    // newline in the expected text rejects anything extra on the line.
    EXPECT_EQ(run.out.rfind(std::string("hestran-render: ") + said.said + "\n", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "") << "no note for values in range";
}

// low=20, mix=70, low=30.25 must give low 30.25 % ahead of mix 70 %: the later value wins but
// keeps the first one's place. Program 5 brings its bypass along, so that is marked beside the
// program's name and not listed as a setting.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLine,
    ::testing::Values(
        SaidCase{"Defaults", {}, "default settings"},
        SaidCase{"ProgramAndSettings", {"--program", "grave", "--set", "improve=80", "--set", "output=-3.5"},
                 "program 02 - Graves y 808; improve 80 %, output -3.5 dB"},
        SaidCase{"LastValueOfAControlWhereItWasFirstGiven",
                 {"--set", "low=20", "--set", "mix=70", "--set", "low=30.25"}, "default settings; low 30.25 %, mix 70 %"},
        SaidCase{"BypassedProgram", {"--program", "5"}, "program 05 - Referencia original (bypassed)"},
        SaidCase{"Bypass", {"--set", "bypass=1"}, "default settings; bypass on"},
        SaidCase{"Glide", {"--program", "4", "--glide"},
                 "program 04 - Beat ya procesado; gliding to them from the defaults as the render starts"}),
    [](const ::testing::TestParamInfo<SaidCase>& info) { return std::string(info.param.label); });

class ClampNote : public RenderReport, public ::testing::WithParamInterface<SaidCase> {};

TEST_P(ClampNote, SaysWhatAValueOutOfRangeBecame)
{
    const SaidCase& said = GetParam();
    const RunResult run = render(said.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Equality on the whole text: one clamped value gives one note and nothing else, and the run
    // still succeeds.
    EXPECT_EQ(run.err, std::string("hestran-render: ") + said.said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClampNote,
    ::testing::Values(SaidCase{"PercentAbove", {"--set", "mix=150"}, "mix=150 is above 100 %; using 100 %"},
                      SaidCase{"DecibelsBelow", {"--set", "output=-30.5"}, "output=-30.5 is below -24 dB; using -24 dB"},
                      SaidCase{"BypassAbove", {"--set", "bypass=2"}, "bypass=2 is above 1; using 1"},
                      SaidCase{"NegativePercent", {"--set", "low=-1"}, "low=-1 is below 0 %; using 0 %"}),
    [](const ::testing::TestParamInfo<SaidCase>& info) { return std::string(info.param.label); });

// The line names the value the processor holds, after the note that says why.
TEST_F(RenderReport, AClampedValueIsNamedAsHeld)
{
    const RunResult run = render({"--set", "mix=150", "--set", "input=40"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Both values exceed their ranges, 150 against 100 % and 40 against 18 dB, and the line shows
    // the held ones. The notes below keep the order of the options.
    EXPECT_EQ(run.out.rfind("hestran-render: default settings; mix 100 %, input 18 dB\n", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "hestran-render: mix=150 is above 100 %; using 100 %\n"
                       "hestran-render: input=40 is above 18 dB; using 18 dB\n");
}

class ProgramWord : public RenderReport, public ::testing::WithParamInterface<SaidCase> {};

TEST_P(ProgramWord, FindsTheProgramItNamesOrListsThem)
{
    const SaidCase& said = GetParam();
    const RunResult run = render(said.options);
    // The expected text itself picks the branch: if it starts with "program " the run must
    // succeed, otherwise it is part of a refusal. "--program 6: ..." starts with dashes and so
    // counts as a refusal. New rows must keep to this.
    if (std::string(said.said).rfind("program ", 0) == 0)
    {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind(std::string("hestran-render: ") + said.said + "\n", 0), 0u) << run.out;
        return;
    }
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(said.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; the programs are 1 \"01 - Instrumental equilibrada\", 2 \"02 - Graves y 808\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

// A number that no program has is looked up as a name: 808 finds Graves y 808, while 6 is in no
// name and gets its own message. Letter case and accents are ignored. The word ra occurs in both
// equilibrada and Graves, so it is refused as ambiguous. The combining-accent literal is split
// because \x81a would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramWord,
    ::testing::Values(
        SaidCase{"NumberShownInTheName", {"--program", "02"}, "program 02 - Graves y 808"},
        SaidCase{"NumberThatIsNoProgramIsAName", {"--program", "808"}, "program 02 - Graves y 808"},
        SaidCase{"BeginningOfTheName", {"--program", "INSTRU"}, "program 01 - Instrumental equilibrada"},
        SaidCase{"PartOfTheName", {"--program", "pegada"}, "program 03 - Bateria con pegada"},
        SaidCase{"PartAcrossWords", {"--program=ya proc"}, "program 04 - Beat ya procesado"},
        SaidCase{"PlainLetters", {"--program", "bateria"}, "program 03 - Bateria con pegada"},
        SaidCase{"AccentedLetter", {"--program", "batería"}, "program 03 - Bateria con pegada"},
        SaidCase{"AccentedCapital", {"--program", "BATERÍA"}, "program 03 - Bateria con pegada"},
        SaidCase{"CombiningAccent", {"--program", "bateri\xcc\x81" "a"}, "program 03 - Bateria con pegada"},
        SaidCase{"AccentOnAnotherLetter", {"--program", "orígínal"}, "program 05 - Referencia original (bypassed)"},
        SaidCase{"NoSuchNumber", {"--program", "6"}, "--program 6: there is no program 6"},
        SaidCase{"NoSuchName", {"--program", "trap"}, "--program trap: no program has that name"},
        SaidCase{"PartOfSeveralNames", {"--program", "ra"},
                 "more than one program has that in its name"}),
    [](const ::testing::TestParamInfo<SaidCase>& info) { return std::string(info.param.label); });

class DryRender : public RenderReport, public ::testing::WithParamInterface<SaidCase> {};

// The output is the input, sample for sample: the report says so and names no reduction,
// which the meters read on the processed signal that never reached the file.
TEST_P(DryRender, IsReportedAsTheDryInput)
{
    const SaidCase& said = GetParam();
    const RunResult run = render(said.options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Exact equality is possible because in.wav is float and out.wav keeps that format, so no
    // sample is rounded.
    EXPECT_EQ(readSound(fFolder.path("out.wav")).samples, fSignal);
    EXPECT_NE(run.out.find(std::string("  output           the dry input ") + said.said +
                           ": no reduction reached it\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("output peak"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("peak control"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("low-end control"), std::string::npos) << run.out;

    // The same options in a batch of one file. A batch output takes its input's name, so it needs
    // a folder other than the one in.wav lies in.
    ASSERT_EQ(::mkdir(fFolder.path("batch").c_str(), 0755), 0);
    std::vector<std::string> batch = {fFolder.path("in.wav"), "--out-dir", fFolder.path("batch")};
    batch.insert(batch.end(), said.options.begin(), said.options.end());
    const RunResult batchRun = runRender(batch);
    ASSERT_EQ(batchRun.exitCode, 0) << batchRun.err;
    EXPECT_NE(batchRun.out.find(std::string(", output the dry input ") + said.said + "\n"), std::string::npos)
        << batchRun.out;
    EXPECT_EQ(batchRun.out.find("peak control"), std::string::npos) << batchRun.out;
}

INSTANTIATE_TEST_SUITE_P(Table, DryRender,
                         ::testing::Values(SaidCase{"ReferenceProgram", {"--program", "5"}, "(bypass on)"},
                                           SaidCase{"Bypass", {"--set", "bypass=1"}, "(bypass on)"},
                                           SaidCase{"MixAtZero", {"--program", "2", "--set", "mix=0"}, "(mix 0 %)"}),
                         [](const ::testing::TestParamInfo<SaidCase>& info) { return std::string(info.param.label); });

TEST_F(RenderReport, AProcessedRenderStillNamesItsPeaksAndReductions)
{
    // One percent of processed signal is enough to leave the dry case; with mix=0 these same lines
    // must be absent.
    const RunResult run = render({"--set", "mix=1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("dry input"), std::string::npos) << run.out;
    for (const char* line : {"  output peak      ", "  peak control     ", "  low-end control  "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

// The meters see a sample that is not finite as silence and stop at +12 dBFS; the report
// reads the samples themselves and says what the processor made of the odd ones.
TEST_F(RenderReport, InputPeakIsTheTrueSamplePeakAndOddSamplesAreCounted)
{
    // The samples are interleaved, so 900 and 901 are the two channels of frame 450. The file has
    // to be float, as integer PCM cannot hold infinities or NaN.
    std::vector<float> odd = fSignal;
    odd[10] = std::numeric_limits<float>::infinity();
    odd[11] = -std::numeric_limits<float>::infinity();
    odd[500] = std::numeric_limits<float>::quiet_NaN();
    odd[900] = -3e38f;
    odd[901] = 20.0f;
    writeSound(fFolder.path("odd.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, odd);
    const RunResult run = render({}, "odd.wav");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The peak is the magnitude of -3e38: 20 * log10(3e38) = 769.54 dB. The two infinities and the
    // NaN make the 3 samples that are not finite, and they enter neither the peak nor the next
    // count. That count is 2, for -3e38 and 20.0, since +24.08 dBFS is a factor of 16.
    EXPECT_NE(run.out.find("  input peak       +769.54 dBFS\n"
                           "  not finite       3 samples of the input (NaN or infinity), processed as silence\n"
                           "  beyond limit     2 samples of the input above +24.08 dBFS, processed at +24.08 dBFS\n"),
              std::string::npos)
        << run.out;

    // Nothing but infinities: no finite sample, so no level at all.
    writeSound(fFolder.path("inf.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1,
               std::vector<float>(800, std::numeric_limits<float>::infinity()));
    const RunResult infinite = render({}, "inf.wav");
    ASSERT_EQ(infinite.exitCode, 0) << infinite.err;
    EXPECT_NE(infinite.out.find("  input peak          -inf dBFS\n"
                                "  not finite       800 samples of the input (NaN or infinity), processed as silence\n"),
              std::string::npos)
        << infinite.out;

    // A plain file says nothing of either.
    const RunResult plain = render({});
    EXPECT_EQ(plain.out.find("not finite"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("beyond limit"), std::string::npos) << plain.out;
}

// With no --jobs a batch runs as many files at once as this process has cores to run on,
// not as many as the machine has: the child inherits the affinity of the thread that
// starts it.
TEST(RenderBatchJobs, DefaultFollowsTheCoresTheProcessMayUse)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    // With one core allowed, pinning would change nothing and "1 at a time" would prove nothing.
    // Past this check the search below is sure to find a set bit.
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "this machine gives the test one core only";
    // The core must come from the allowed set: core 0 may not be in it, and sched_setaffinity
    // fails when the mask holds no permitted core.
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;

    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.path("out").c_str(), 0755), 0);
    std::vector<std::string> arguments;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
    {
        writeSound(folder.path(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, makeTestSignal(800, 1, kRate));
        arguments.push_back(folder.path(name));
    }
    arguments.insert(arguments.end(), {"--out-dir", folder.path("out")});

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    const RunResult run = runRender(arguments);
    // Restored before the run's result is looked at, because a failed assertion leaves the test at
    // once and would keep later tests in this process on one core.
    ASSERT_EQ(::sched_setaffinity(0, sizeof(allowed), &allowed), 0);

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("hestran-render: default settings; 3 files, 1 at a time\n", 0), 0u) << run.out;
}

} // namespace
