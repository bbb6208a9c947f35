// A dry run renders and reports like a real one and writes nothing; the JSON report holds
// the figures the renderer printed (read by Python's json module, a reader we did not
// write), and a report that cannot be written fails the run without touching its renders.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <unistd.h>
#include <sys/stat.h>

using namespace quorvel::rendertest;

namespace {

// At this rate the fixture's a.wav is 16000 frames long and its b.wav 8000.
constexpr int kRate = 8000;

// The report's lines from the first figure on: what a dry run must print as the real one.
std::string figuresOf(const std::string& out)
{
    // The two leading spaces belong to the block that a single render prints. The cut ends before
    // the newline ahead of the next "hestran-render:" line, so messages that name paths stay out
    // of the comparison. When no such line follows, find gives npos and substr takes the rest of
    // the text.
    const size_t start = out.find("  input peak");
    return start == std::string::npos ? std::string() : out.substr(start, out.find("\nhestran-render:", start) - start);
}

// A batch line's figures: everything after "input peak".
std::string batchFiguresOf(const std::string& out, const std::string& input)
{
    // The arrow after the path makes the whole input path match, not just the start of a longer
    // one.
    const size_t line = out.find("hestran-render: " + input + " -> ");
    // An input without a line gives an empty string. Two missing lines would then compare equal,
    // so the caller checks for empty text first.
    if (line == std::string::npos)
        return {};
    const size_t start = out.find(": input peak", line);
    return out.substr(start, out.find('\n', start) - start);
}

// Gives each test its own folder with two stereo 16-bit inputs, and leaves the output to the test.
// A failed ASSERT in SetUp keeps the test body from running on a half-made folder.
class DryRunAndReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(fFolder.path("in").c_str(), 0755), 0);
        // A folder that carries a sound file's name, for the case where the output path is a
        // folder.
        ASSERT_EQ(::mkdir(fFolder.path("folder.wav").c_str(), 0755), 0);
        for (const char* name : {"a.wav", "b.wav"})
        {
            // The signal's first argument counts frames: 16000 for a.wav, 8000 for b.wav.
            writeSound(fFolder.path(std::string("in/") + name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2,
                       makeTestSignal(kRate * (name[0] == 'a' ? 2 : 1), 2, kRate));
            fInputs.push_back(fFolder.path(std::string("in/") + name));
        }
    }

    TempFolder fFolder;
    // Full paths in the order written, so fInputs[0] is a.wav, the two-second file.
    std::vector<std::string> fInputs;
};

TEST_F(DryRunAndReport, ADryRunWritesNothingAndPrintsTheFiguresOfARealRender)
{
    // The whole tree is compared, so a stray file beside the output fails the test as well as the
    // output itself.
    const auto before = snapshotTree(fFolder.path());
    const RunResult dry = runRender({fInputs[0], fFolder.path("out.wav"), "--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(snapshotTree(fFolder.path()), before) << "a dry run wrote something";
    EXPECT_NE(dry.out.find(fInputs[0] + " -> " + fFolder.path("out.wav") + " (dry run, nothing written; "),
              std::string::npos)
        << dry.out;

    // The real render comes second because it creates out.wav, which the dry run's snapshot must
    // not contain.
    const RunResult real = runRender({fInputs[0], fFolder.path("out.wav")});
    ASSERT_EQ(real.exitCode, 0) << real.err;
    // Without this check the comparison below would also pass if neither run printed any figures,
    // since both strings would be empty.
    ASSERT_NE(figuresOf(real.out).find("  loudness         "), std::string::npos) << real.out;
    EXPECT_EQ(figuresOf(dry.out), figuresOf(real.out));

    // A batch the same, into a folder that is not there and could not be made.
    const std::string nowhere = fFolder.path("missing/out");
    // Taken anew, because the real render above has added out.wav to the folder.
    const auto beforeBatch = snapshotTree(fFolder.path());
    const RunResult dryBatch = runRender({fInputs[0], fInputs[1], "--out-dir", nowhere, "--dry-run"});
    ASSERT_EQ(dryBatch.exitCode, 0) << dryBatch.err;
    EXPECT_EQ(snapshotTree(fFolder.path()), beforeBatch) << "a dry batch wrote something";
    // The real batch needs a folder that exists, so the two batches name different output paths.
    // Their lines therefore differ as a whole, and only the text from the input peak on is
    // compared.
    ASSERT_EQ(::mkdir(fFolder.path("out").c_str(), 0755), 0);
    const RunResult realBatch = runRender({fInputs[0], fInputs[1], "--out-dir", fFolder.path("out")});
    ASSERT_EQ(realBatch.exitCode, 0) << realBatch.err;
    for (const std::string& input : fInputs)
    {
        EXPECT_NE(batchFiguresOf(realBatch.out, input), "") << realBatch.out;
        EXPECT_EQ(batchFiguresOf(dryBatch.out, input), batchFiguresOf(realBatch.out, input));
    }
}

struct WriteOnlyCase
{
    const char* label;
    const char* output;  // in the test's folder
};

// GoogleTest finds this overload by argument type and prints the label in its messages instead of
// the struct's raw bytes.
void PrintTo(const WriteOnlyCase& writeOnly, std::ostream* stream)
{
    *stream << writeOnly.label;
}

// The fixture derives from plain Test, so WithParamInterface adds the parameter that TEST_P needs
// while the folder and inputs are inherited.
class DryRunIgnores : public DryRunAndReport, public ::testing::WithParamInterface<WriteOnlyCase> {};

// What would refuse a real render only because of the file it writes.
TEST_P(DryRunIgnores, ChecksThatOnlyMatterForWriting)
{
    // This snapshot matters most where the output is in/a.wav itself: the input must come through
    // the run unchanged.
    const auto before = snapshotTree(fFolder.path());
    const RunResult run = runRender({fInputs[0], fFolder.path(GetParam().output), "--dry-run"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("  loudness         "), std::string::npos) << run.out;
    EXPECT_EQ(snapshotTree(fFolder.path()), before);
}

// The label becomes the last part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DryRunIgnores,
                         ::testing::Values(WriteOnlyCase{"OutputInAMissingFolder", "missing/out.wav"},
                                           WriteOnlyCase{"OutputIsTheInput", "in/a.wav"},
                                           WriteOnlyCase{"OutputIsAFolder", "folder.wav"}),
                         [](const ::testing::TestParamInfo<WriteOnlyCase>& info) { return std::string(info.param.label); });

// Each file's figures as the renderer prints them, from the JSON: one line per file, the
// input's path, a tab, then the parts its report line must hold, separated by tabs.
constexpr const char* kPrintedFromJson =
    "import json, sys\n"
    "report = json.load(open(sys.argv[1]))\n"
    "for f in report['files']:\n"
    "    if f['outcome'] != 'rendered':\n"
    "        print(f['input'], f['outcome'].upper() + ': ' + f['reason'], sep='\\t')\n"
    "        continue\n"
    "    i, o = f['input_figures'], f['output_figures']\n"
    "    print(f['input'],\n"
    "          'loudness %.1f -> %.1f LUFS (%+.1f LU)' % (i['integrated_lufs'], o['integrated_lufs'],"
    " o['integrated_lufs'] - i['integrated_lufs']),\n"
    "          'loudness range %.1f -> %.1f LU' % (i['loudness_range_lu'], o['loudness_range_lu']),\n"
    "          'true peak %.1f -> %.1f dBTP' % (i['true_peak_dbtp'], o['true_peak_dbtp']),\n"
    "          'input peak %.2f dBFS' % i['sample_peak_dbfs'], 'output peak %.2f dBFS' % o['sample_peak_dbfs'],\n"
    "          'peak control %.2f dB (%.0f %% of the time)' % (f['peak_control']['largest_reduction_db'],"
    " 100 * f['peak_control']['working_share']),\n"
    "          'low-end control %.2f dB (%.0f %% of the time)' % (f['low_end_control']['largest_reduction_db'],"
    " 100 * f['low_end_control']['working_share']), sep='\\t')\n"
    "s = report['summary']\n"
    "print('summary', '%d of %d files rendered, %d failed, %d skipped' % (s['rendered'],"
    " s['rendered'] + s['failed'] + s['skipped'], s['failed'], s['skipped']), sep='\\t')\n";

// An empty line gives no parts, and a tab at the very end adds no empty part. A line such as
// "path", tab, "text" gives two.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::istringstream fields(line);
    std::string part;
    while (std::getline(fields, part, '\t'))
        parts.push_back(part);
    return parts;
}

// The check runs from the report back to the console: Python formats the JSON numbers with the
// rounding the renderer is expected to use, and each resulting piece must occur in the line
// printed for that file.
TEST_F(DryRunAndReport, TheJsonReportHoldsThePrintedFigures)
{
    if (!isOnPath("python3"))
        GTEST_SKIP() << "python3 is not installed: nothing to read the JSON report with";
    // Two thousand letters are no sound file, so this input fails and gives the report an entry
    // with a reason in place of figures. It stands between the two good inputs, so the run must
    // carry on after a failure.
    writeBytes(fFolder.path("in/broken.wav"), std::string(2000, 'x'));
    ASSERT_EQ(::mkdir(fFolder.path("out").c_str(), 0755), 0);
    const std::string report = fFolder.path("report.json");
    const RunResult run = runRender({fInputs[0], fFolder.path("in/broken.wav"), fInputs[1], "--out-dir",
                                     fFolder.path("out"), "--report", report, "--set", "input=6"});
    // One failed input is enough for exit code 1, although the other two are rendered.
    ASSERT_EQ(run.exitCode, 1) << run.err;
    // Joined so that the search does not depend on which stream a line was printed to.
    const std::string printed = run.out + run.err;

    const RunResult read = runTool({"python3", "-c", kPrintedFromJson, report}, std::chrono::seconds(60));
    // The tool's exit code comes first: a key missing from the report raises an exception in
    // Python, and the message then shows the report itself.
    ASSERT_EQ(read.exitCode, 0) << read.err << readBytes(report);
    std::istringstream lines(read.out);
    std::string line;
    size_t files = 0;
    while (std::getline(lines, line))
    {
        const std::vector<std::string> parts = splitTabs(line);
        // The lookup below reads parts[1], so a line without a tab must stop the test here.
        ASSERT_GE(parts.size(), 2u) << line;
        // The summary has no path and is found by its own text, for example "2 of 3 files
        // rendered, 1 failed, 0 skipped". A file is found by its input path and the arrow after
        // it.
        const size_t at = parts[0] == "summary" ? printed.find("hestran-render: " + parts[1])
                                                : printed.find("hestran-render: " + parts[0] + " -> ");
        ASSERT_NE(at, std::string::npos) << parts[0] << "\n" << printed;
        // Cut down to one line, so that a figure printed for another file cannot satisfy the
        // checks below.
        const std::string printedLine = printed.substr(at, printed.find('\n', at) - at);
        // Part 0 is the path or the word "summary" and was used to find the line, so the checks
        // start at 1.
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_NE(printedLine.find(parts[i]), std::string::npos) << parts[i] << "\nin: " << printedLine;
        files += parts[0] == "summary" ? 0 : 1;
    }
    // Counts the broken input too, but not the summary. It also catches empty output from Python,
    // for which the loop would check nothing.
    EXPECT_EQ(files, 3u) << read.out;
}

TEST_F(DryRunAndReport, AReportThatCannotBeWrittenFailsTheRunAndKeepsTheRender)
{
    const std::string output = fFolder.path("out.wav");
    // Nothing creates the folder "missing", so the report has nowhere to go while the output path
    // is fine.
    const RunResult run = runRender({fInputs[0], output, "--report", fFolder.path("missing/report.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(fFolder.path("missing")), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("  loudness         "), std::string::npos) << run.out;
    // Both seconds of a.wav, 16000 frames, must be readable although the run ended with 1.
    EXPECT_EQ(readSound(output).info.frames, 2 * kRate) << "the render stays";
}

struct RefusedReport
{
    const char* label;
    const char* report;      // in the test's folder
    const char* linkTarget;  // when the report is a link: to this, in the test's folder
    // A piece of the message expected on the error stream, so that a refusal for some other reason
    // does not pass.
    const char* said;
};

void PrintTo(const RefusedReport& refused, std::ostream* stream)
{
    *stream << refused.label;
}

class ReportRefused : public DryRunAndReport, public ::testing::WithParamInterface<RefusedReport> {};

// Before anything is rendered: a report over a file the run reads or writes, or one that
// would not be JSON.
TEST_P(ReportRefused, BeforeTheRender)
{
    const RefusedReport& refused = GetParam();
    if (refused.linkTarget != nullptr)
    {
        // For the output case the link leads to an out.wav that does not exist yet, so the clash
        // has to be seen from the path the link names, not from a file found there.
        ASSERT_EQ(::symlink(fFolder.path(refused.linkTarget).c_str(), fFolder.path(refused.report).c_str()), 0);
    }
    // Taken after the link is made, because the link is part of what must stay as it was.
    const auto before = snapshotTree(fFolder.path());
    const RunResult run = runRender({fInputs[0], fFolder.path("out.wav"), "--report", fFolder.path(refused.report)});
    // A refusal before the render exits with 2, whereas a report that fails to be written after it
    // gives 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(refused.said), std::string::npos) << run.err;
    EXPECT_EQ(snapshotTree(fFolder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportRefused,
    ::testing::Values(RefusedReport{"NeitherJsonNorAPage", "report.txt", nullptr, "give it a .json name"},
                      RefusedReport{"LinkToTheInput", "report.json", "in/a.wav", "which is an input of this run"},
                      RefusedReport{"LinkToTheOutput", "report.json", "out.wav", "which is an output of this run"}),
    [](const ::testing::TestParamInfo<RefusedReport>& info) { return std::string(info.param.label); });

} // namespace

namespace {

// Loudness where there is none to measure: silence has none (-inf, null in the JSON), and
// samples that are not finite count as the silence the processor makes of them, rather
// than turning every figure into NaN.
TEST_F(DryRunAndReport, SilenceAndNonFiniteSamplesGiveFiguresAReaderCanUse)
{
    // The vector holds interleaved samples: 2 * 8000 values for two channels are 8000 frames, one
    // second.
    writeSound(fFolder.path("silent.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2,
               std::vector<float>(2 * kRate, 0.0f));
    std::vector<float> odd = makeTestSignal(kRate, 2, kRate);
    // Float samples are needed here because 16-bit ones cannot hold NaN or infinity. With two
    // interleaved channels, index 100 is the first channel of frame 50 and index 2000 that of
    // frame 1000.
    odd[100] = std::numeric_limits<float>::quiet_NaN();
    odd[2000] = std::numeric_limits<float>::infinity();
    writeSound(fFolder.path("odd.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, odd);

    const RunResult silent = runRender({fFolder.path("silent.wav"), fFolder.path("out.wav"), "--report",
                                        fFolder.path("silent.json")});
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    // The newline right after LUFS is part of the check: no difference in LU may follow, as there
    // is none between two infinities.
    EXPECT_NE(silent.out.find("  loudness         -inf -> -inf LUFS\n"), std::string::npos) << silent.out;
    const RunResult oddRun = runRender({fFolder.path("odd.wav"), fFolder.path("out.wav"), "--report",
                                      fFolder.path("odd.json")});
    ASSERT_EQ(oddRun.exitCode, 0) << oddRun.err;
    EXPECT_EQ(oddRun.out.find("nan"), std::string::npos) << oddRun.out;
    EXPECT_EQ(readBytes(fFolder.path("odd.json")).find("nan"), std::string::npos);

    // The console checks above need no Python, so they have already run when the rest is skipped.
    if (!isOnPath("python3"))
        GTEST_SKIP() << "python3 is not installed: nothing to read the JSON report with";
    const RunResult read = runTool({"python3", "-c",
                                    "import json, sys\n"
                                    "s = json.load(open(sys.argv[1]))['files'][0]['input_figures']\n"
                                    "o = json.load(open(sys.argv[2]))['files'][0]['input_figures']\n"
                                    "print(s['integrated_lufs'], s['true_peak_dbtp'], o['integrated_lufs'] < 0)\n",
                                    fFolder.path("silent.json"), fFolder.path("odd.json")},
                                   std::chrono::seconds(60));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Python reads null as None, which gives the first two words. The True shows that the odd
    // file's loudness is a real number: None < 0 would raise an error, and NaN < 0 would print
    // False.
    EXPECT_EQ(read.out, "None None True\n");
}

} // namespace
