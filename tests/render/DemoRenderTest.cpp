// The built-in demo beat: loud before processing, held at -6 dBFS after, the same every run.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/DemoBeat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

// -6 dBFS (10^-0.3 rounded to float) and four float steps above it: the peak control
// computes its gain with float logarithms and powers and mixes as (wet - dry) + dry, each
// of which may round up by a fraction of a step.
float peakCeiling()
{
    float ceiling = 0.501187234f;
    for (int step = 0; step < 4; ++step)
        ceiling = std::nextafter(ceiling, 1.0f);
    return ceiling;
}

TEST(DemoBeat, IsALoudDeterministicStereoBeat)
{
    const std::vector<float> first = render::makeDemoBeat();
    ASSERT_EQ(first.size(), size_t{render::kDemoFrames} * 2);
    EXPECT_EQ(first, render::makeDemoBeat());
    EXPECT_NEAR(largestMagnitude(first), 0.891251f, 1e-6f);

    // Not a test tone: the level stays high across the whole 8 s, beat after beat.
    double energy = 0.0;
    for (const float sample : first)
        energy += static_cast<double>(sample) * sample;
    const double rmsDb = 10.0 * std::log10(energy / first.size());
    EXPECT_GT(rmsDb, -20.0);
    EXPECT_LT(rmsDb, -6.0);
}

TEST(DemoRender, OutputPeakStaysAtMinusSixDbfsAndReportSaysSo)
{
    TempFolder folder;
    const std::string out = folder.path("demo.wav");
    const RunResult run = runRender({"--demo", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 8 s is long enough for a progress bar, but standard error is not a terminal here.
    EXPECT_EQ(run.err, "");

    const Sound sound = readSound(out);
    EXPECT_EQ(sound.info.samplerate, 48000);
    EXPECT_EQ(sound.info.channels, 2);
    EXPECT_EQ(sound.info.frames, sf_count_t{render::kDemoFrames});
    EXPECT_EQ(sound.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const float peak = largestMagnitude(sound.samples);
    EXPECT_LE(peak, peakCeiling());
    EXPECT_GT(peak, 0.45f) << "the processed beat should still be loud";

    EXPECT_NE(run.out.find("input peak         -1.00 dBFS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("output peak        -6.00 dBFS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("peak control"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("low-end control"), std::string::npos) << run.out;
}

TEST(DemoRender, SameBytesOnEveryRunAndThroughTheHostDirectly)
{
    TempFolder folder;
    // Program 2 by the number its name shows, then by a beginning of its name.
    ASSERT_EQ(runRender({"--demo", folder.path("a.wav"), "--program", "2"}).exitCode, 0);
    ASSERT_EQ(runRender({"--demo", folder.path("b.wav"), "--program", "graves"}).exitCode, 0);
    EXPECT_EQ(readBytes(folder.path("a.wav")), readBytes(folder.path("b.wav")));

    const std::vector<float> expected =
        renderDirectly(render::makeDemoBeat(), 2, 48000, 512, 1, {});
    EXPECT_EQ(readSound(folder.path("a.wav")).samples, expected);
}

} // namespace
