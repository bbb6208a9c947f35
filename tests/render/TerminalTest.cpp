// The renderer at a terminal: the progress line fits the terminal's width at any width,
// and Ctrl-C ends the line and says that nothing was written.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/ProgressBar.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

// What the terminal showed, cut where the cursor went back or down.
std::vector<std::string> shownPieces(const std::string& text)
{
    // Starting with one empty piece keeps back() valid from the first character on. "a\rb\n" gives
    // "a", "b" and a last empty piece, which does no harm to a search for the longest one.
    std::vector<std::string> pieces(1);
    for (const char c : text)
    {
        if (c == '\r' || c == '\n')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

class RenderAtATerminal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so neither test goes on
        // without its input file.
        const std::string missing = pseudoTerminalMissing();
        if (!missing.empty())
            GTEST_SKIP() << "no pseudo-terminal can be opened here (" << missing
                         << "): the renderer at a terminal was not run";
        // Long enough for the bar (more than 5 s of sound) and to be interrupted.
        const int rate = 8000;
        writeSound(fFolder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2,
                   makeTestSignal(60 * rate, 2, rate));
    }
    TempFolder fFolder;
};

TEST_F(RenderAtATerminal, TheProgressLineFitsEveryWidth)
{
    for (const unsigned short columns : {200, 60, 30, 20, 12, 5})
    {
        const RunResult run =
            runRenderOnTerminal({fFolder.path("in.wav"), fFolder.path("out.wav")}, columns);
        ASSERT_EQ(run.exitCode, 0) << columns;
        size_t longest = 0;
        bool sawHundred = false;
        for (const std::string& piece : shownPieces(run.err))
        {
            longest = std::max(longest, piece.size());
            sawHundred = sawHundred || piece.find("100%") != std::string::npos;
        }
        // Strictly less, so the last column stays free. At 5 columns only a bare "100%" of 4
        // characters can meet both this check and the next.
        EXPECT_LT(longest, columns) << "at " << columns << " columns the line wraps:\n" << run.err;
        EXPECT_TRUE(sawHundred) << columns << ":\n" << run.err;
    }
}

TEST_F(RenderAtATerminal, CtrlCEndsTheLineAndSaysNothingWasWritten)
{
    // Long enough to be stopped long before its end.
    const int rate = 8000;
    // 600 s at 8000 Hz are 4,800,000 frames, which makes 300,000 blocks at the block size of 16
    // passed below.
    writeSound(fFolder.path("long.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2,
               makeTestSignal(600 * rate, 2, rate));
    writeBytes(fFolder.path("out.wav"), "the old mix");
    const RunResult run = runRenderOnTerminal(
        {fFolder.path("long.wav"), fFolder.path("out.wav"), "--block", "16"}, 80, SIGINT);
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.err;
    const size_t said = run.err.find("hestran-render: interrupted; nothing was written");
    ASSERT_NE(said, std::string::npos) << run.err;
    // Keeps the index said - 1 below from wrapping round when the message is the very first
    // output.
    ASSERT_GT(said, 0u);
    EXPECT_EQ(run.err[said - 1], '\n') << "the message starts on a line of its own:\n" << run.err;
    // rfind searches backwards from the message, so only a bar drawn before it counts.
    EXPECT_NE(run.err.rfind("Rendering [", said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("100%"), std::string::npos) << "stopped before the end:\n" << run.err;
    EXPECT_EQ(readBytes(fFolder.path("out.wav")), "the old mix");
    EXPECT_EQ(fFolder.partialFiles(), std::vector<std::string>{});
}

TEST(ProgressLine, NarrowsTheBarThenShowsOnlyThePercentage)
{
    // The full bar has 40 cells: 11 characters before it and 6 after make 57, which fits in 80
    // columns. At 30 columns 12 cells are left, 29 characters in all. At 20 the bar is dropped,
    // and at 8 the word goes too, since "Rendering   7%" would need 14.
    EXPECT_EQ(render::progressLine(50, 80), "Rendering [" + std::string(20, '#') + std::string(20, '.') + "]  50%");
    EXPECT_EQ(render::progressLine(50, 30), "Rendering [######......]  50%");
    EXPECT_EQ(render::progressLine(100, 20), "Rendering 100%");
    EXPECT_EQ(render::progressLine(7, 8), "  7%");
}

} // namespace
