// The report page of a batch, opened where it matters: headless Chromium loads it from the
// file system, its screenshot has drawn plots with curves in them and the page's text holds
// what the renderer printed. The JSON report of the same batch holds the page's figures,
// curves included; the page names nothing outside itself; and a page that cannot be written
// fails the run without touching its renders. Python's standard library reads the PNG, the
// browser's DOM and the JSON (tests/render/read-report-page.py).
#include "tests/render/HeadlessBrowser.hpp"
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel::rendertest;

namespace {

constexpr int kRate = 8000;
// A file name a page must escape: every character HTML gives a meaning.
constexpr const char* kAwkwardName = "<b>&\"'.wav";
constexpr std::chrono::seconds kBrowserLimit{90};

// What the reader found, as "key value" lines: the value of one key, or -1.
double factOf(const std::string& facts, const std::string& key)
{
    std::istringstream lines(facts);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + " ", 0) == 0)
            return std::stod(line.substr(key.size() + 1));
    return -1.0;
}

RunResult readPage(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"python3", HESTRAN_REPORT_PAGE_READER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runTool(words, std::chrono::seconds(120));
}

// A batch of three: two files that render (one with the awkward name) and one that fails.
class ReportPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(fFolder.path("in").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fFolder.path("out").c_str(), 0755), 0);
        writeSound(fFolder.path("in/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2,
                   makeTestSignal(kRate * 5, 2, kRate));
        writeSound(fFolder.path(std::string("in/") + kAwkwardName), SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1,
                   makeTestSignal(kRate * 3, 1, kRate));
        writeBytes(fFolder.path("in/broken.wav"), std::string(2000, 'x'));
        fInputs = {fFolder.path("in/a.wav"), fFolder.path(std::string("in/") + kAwkwardName),
                   fFolder.path("in/broken.wav")};
    }

    // The batch with --report; the status is 1, for the file that fails.
    RunResult renderBatch(const std::string& report)
    {
        std::vector<std::string> arguments = fInputs;
        for (const char* word : {"--out-dir", "", "--report", "", "--set", "input=6"})
            arguments.emplace_back(word);
        arguments[fInputs.size() + 1] = fFolder.path("out");
        arguments[fInputs.size() + 3] = report;
        return runRender(arguments);
    }

    TempFolder fFolder;
    std::vector<std::string> fInputs;
};

TEST_F(ReportPage, OpensInChromiumWithItsChartsDrawnAndThePrintedFigures)
{
#ifdef HESTRAN_RENDER_EMULATOR
    GTEST_SKIP() << "this machine's Chromium is an x86-64 program; the page is the same from either build";
#endif
    const std::string browser = findBrowser();
    if (browser.empty())
        GTEST_SKIP() << "Chromium is not installed (Debian package chromium): the page is not opened in a browser";
    if (!isOnPath("python3"))
        GTEST_SKIP() << "python3 is not installed: nothing to read the screenshot and the page with";

    const std::string page = fFolder.path("report.html");
    const RunResult run = renderBatch(page);
    ASSERT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string printed = fFolder.path("printed.txt");
    writeBytes(printed, run.out + run.err);

    TempFolder scratch;
    const std::string url = "file://" + page;
    const std::string png = scratch.path("page.png");
    const BrowserRun shot =
        runBrowser(browser, {"--screenshot=" + png, "--window-size=1000,1400", "--hide-scrollbars", url},
                   scratch.path(), kBrowserLimit);
    ASSERT_FALSE(shot.timedOut) << "Chromium did not end within its time; killed";
    ASSERT_EQ(shot.exitCode, 0) << shot.err;
    const RunResult pixels = readPage({"screenshot", png});
    ASSERT_EQ(pixels.exitCode, 0) << pixels.out << pixels.err;
    EXPECT_GT(factOf(pixels.out, "inked_share"), 0.05) << "the screenshot is blank\n" << pixels.out;
    EXPECT_GT(factOf(pixels.out, "colours"), 20) << pixels.out;
    // Two plots for each of the two rendered files, each with its curves drawn.
    EXPECT_EQ(factOf(pixels.out, "plots"), 4) << pixels.out;
    EXPECT_EQ(factOf(pixels.out, "plots_with_curves"), 4) << pixels.out;

    const BrowserRun dom = runBrowser(browser, {"--dump-dom", url}, scratch.path(), kBrowserLimit);
    ASSERT_FALSE(dom.timedOut) << "Chromium did not end within its time; killed";
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    const std::string dump = scratch.path("dom.html");
    writeBytes(dump, dom.out);
    const RunResult table = readPage({"dom", dump, printed});
    ASSERT_EQ(table.exitCode, 0) << table.out << table.err << "\nprinted:\n" << run.out << run.err;
    EXPECT_NE(table.out.find("row FAILED broken.wav"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(std::string("row rendered ") + kAwkwardName), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("row rendered a.wav"), std::string::npos) << table.out;
}

TEST_F(ReportPage, HoldsTheFiguresOfTheJsonReportAndNamesNothingOutsideItself)
{
    if (!isOnPath("python3"))
        GTEST_SKIP() << "python3 is not installed: nothing to read the page and the JSON report with";
    const std::string page = fFolder.path("report.html");
    const std::string json = fFolder.path("report.json");
    ASSERT_EQ(renderBatch(page).exitCode, 1);
    ASSERT_EQ(renderBatch(json).exitCode, 1);

    const RunResult compared = readPage({"json", page, json});
    ASSERT_EQ(compared.exitCode, 0) << compared.out << compared.err;
    // Each rendered file's four curves, point by point.
    EXPECT_EQ(std::count(compared.out.begin(), compared.out.end(), '\n'), 8) << compared.out;

    std::string text = readBytes(page);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* external : {"http", "src=", "url(", "@import", "<script", "<link", "<img", "<iframe"})
        EXPECT_EQ(lower.find(external), std::string::npos) << "the page names something outside it: " << external;
    EXPECT_NE(text.find("&lt;b&gt;&amp;&quot;&#39;.wav"), std::string::npos) << "the name is not escaped";
    EXPECT_EQ(lower.find("<b>"), std::string::npos) << "a file's name became markup";
}

// A report feeds the loudness meters in pieces that end on the curves' spans, so that the
// curves can be read: the file's own figures must not change with it. Blocks of 999 frames
// end on no span.
TEST_F(ReportPage, DoesNotChangeTheFiguresItReports)
{
    const auto figures = [](const std::string& out) { return out.substr(std::min(out.find("  input peak"), out.size())); };
    const RunResult plain = runRender({fInputs[0], fFolder.path("plain.wav"), "--block", "999"});
    const RunResult reported =
        runRender({fInputs[0], fFolder.path("reported.wav"), "--block", "999", "--report", fFolder.path("report.html")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(reported.exitCode, 0) << reported.err;
    ASSERT_NE(figures(plain.out).find("  loudness "), std::string::npos) << plain.out;
    EXPECT_EQ(figures(reported.out), figures(plain.out));
    EXPECT_EQ(readBytes(fFolder.path("reported.wav")), readBytes(fFolder.path("plain.wav")));
}

struct UnwritablePage
{
    const char* label;
    const char* report;  // in the test's folder
    enum class Made { Nothing, ReadOnlyFolder, Fifo } made;
    const char* said;
};

void PrintTo(const UnwritablePage& unwritable, std::ostream* stream)
{
    *stream << unwritable.label;
}

class UnwritableReportPage : public ReportPage, public ::testing::WithParamInterface<UnwritablePage> {};

// Found only when the report is written, after the renders: the run fails, they stay.
TEST_P(UnwritableReportPage, FailsTheRunAndKeepsTheRenders)
{
    const UnwritablePage& unwritable = GetParam();
    const std::string report = fFolder.path(unwritable.report);
    fInputs.pop_back();  // two files that render
    RunResult run;
    if (unwritable.made == UnwritablePage::Made::Fifo)
    {
        ASSERT_EQ(::mkfifo(report.c_str(), 0644), 0);
        run = renderBatch(report);
    }
    else if (unwritable.made == UnwritablePage::Made::ReadOnlyFolder)
    {
        ASSERT_EQ(::mkdir(fFolder.path("closed").c_str(), 0555), 0);
        ASSERT_EQ(::chmod(fFolder.path("closed").c_str(), 0555), 0);
        if (::geteuid() != 0)
            run = renderBatch(report);
        else
        {
            // Permissions do not stop root: the renderer runs as the unprivileged user nobody.
            const struct passwd* const nobody = ::getpwnam("nobody");
            if (nobody == nullptr)
                GTEST_SKIP() << "as root this needs the unprivileged user nobody, which this system lacks";
            ASSERT_EQ(::chmod(fFolder.path().c_str(), 0755), 0);
            ASSERT_EQ(::chmod(fFolder.path("out").c_str(), 0777), 0);
            run = runRenderAsUser({fInputs[0], fInputs[1], "--out-dir", fFolder.path("out"), "--report", report},
                                  nobody->pw_uid, nobody->pw_gid);
            if (run.exitCode == 126 || run.exitCode == 127)
                GTEST_SKIP() << "the user nobody cannot run the built renderer here (a folder on its path is closed)";
        }
    }
    else
        run = renderBatch(report);

    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(unwritable.said), std::string::npos) << run.err;
    EXPECT_EQ(readSound(fFolder.path("out/a.wav")).info.frames, kRate * 5) << "the render stays";
    EXPECT_EQ(readSound(fFolder.path(std::string("out/") + kAwkwardName)).info.frames, kRate * 3);
    struct stat status = {};
    if (unwritable.made == UnwritablePage::Made::Fifo)
    {
        ASSERT_EQ(::lstat(report.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
    }
    else
        EXPECT_NE(::lstat(report.c_str(), &status), 0) << "a report appeared";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableReportPage,
    ::testing::Values(UnwritablePage{"FolderMissing", "missing/report.html", UnwritablePage::Made::Nothing, "missing"},
                      UnwritablePage{"FolderReadOnly", "closed/report.html", UnwritablePage::Made::ReadOnlyFolder,
                                     "Permission denied"},
                      UnwritablePage{"Fifo", "report.html", UnwritablePage::Made::Fifo, "a FIFO (named pipe)"}),
    [](const ::testing::TestParamInfo<UnwritablePage>& info) { return std::string(info.param.label); });

} // namespace
