// Inputs the host should never send but sometimes does, and the numbers that long
// silences leave behind.
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Drives the engine through run() and checks what must hold for awkward input: an unusable sample
// acts exactly like its replacement, the input meter shows the clamped level, no subnormal number
// remains after long silence, and the caller's floating-point mode comes back. Each BadSample
// pairs a sample with the value it must act as and becomes one run of the parameterised test. The
// other tests each prepare their own engine, so no state passes between them.
struct BadSample
{
    const char* what;
    float given;
    float actsAs;
};

class UnusableSamples : public ::testing::TestWithParam<BadSample> {};

TEST_P(UnusableSamples, AreProcessedAsTheirSanitisedValue)
{
    StereoBuffer bad = sine(2000, 220.0, 0.3f);
    StereoBuffer good = bad;
    // The channels are hit on different frames, so each is tested while the other is ordinary.
    bad.left[500] = bad.right[700] = GetParam().given;
    good.left[500] = good.right[700] = GetParam().actsAs;

    EngineState a = preparedEngine();
    EngineState b = a;
    // One block covers the whole signal. run() clears the meters before each block, so with
    // shorter ones meterInPeak would describe only the last.
    const StereoBuffer outBad = run(a, bad, 2000);
    const StereoBuffer outGood = run(b, good, 2000);

    // Floats are compared with ==, so a NaN that reached the output would fail even if both runs
    // held it.
    EXPECT_EQ(outBad.left, outGood.left);
    EXPECT_EQ(outBad.right, outGood.right);
    EXPECT_EQ(a.meterInPeak, b.meterInPeak);
}

INSTANTIATE_TEST_SUITE_P(Samples, UnusableSamples, ::testing::Values(
    BadSample{"nan", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    BadSample{"inf", std::numeric_limits<float>::infinity(), 0.0f},
    BadSample{"-inf", -std::numeric_limits<float>::infinity(), 0.0f},
    BadSample{"20", 20.0f, 16.0f},
    BadSample{"-1e30", -1e30f, -16.0f}),
    [](const auto& info) {
        // Test names cannot contain a minus sign: "-inf" becomes minus_inf and "20" becomes
        // value_20.
        const std::string what = info.param.what;
        return what[0] == '-' ? "minus_" + what.substr(1) : "value_" + what;
    });

TEST(Robustness, InputMeterShowsTheClampedLevel)
{
    EngineState s = preparedEngine();
    // 64 frames fit in one default block of 512, so the meter covers both bad samples.
    StereoBuffer input(64);
    input.left[3] = 20.0f;
    input.right[9] = std::numeric_limits<float>::quiet_NaN();
    run(s, input);
    EXPECT_EQ(s.meterInPeak, 16.0f);
}

TEST(Robustness, SilenceAfterALoudBurstHoldsNoSubnormalNumber)
{
    EngineParams p;
    p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    EngineState s = preparedEngine(p);
    run(s, sine(48000, 45.0, 1.0f));

    // Long enough for every state to decay through the subnormal range (about 60 s of
    // the 250 ms release, and far longer for the 18 Hz high-pass).
    const StereoBuffer silence(48000 * 10);
    size_t subnormal = 0;
    // Twelve passes of 10 s make 120 s of silence, with the state in s carried from pass to pass.
    for (int pass = 0; pass < 12; ++pass)
    {
        const StereoBuffer out = run(s, silence);
        for (size_t i = 0; i < out.frames(); ++i)
            for (const float x : {out.left[i], out.right[i]})
                subnormal += std::fpclassify(x) == FP_SUBNORMAL;
    }
    EXPECT_EQ(subnormal, 0u);

    const float states[] = {s.lp120[0], s.lp700[1], s.lpHigh[0], s.bandPower[2], s.envFast,
                            s.envSlow, s.lowCutDb, s.mudCutDb, s.peakCutDb};
    // Zero and normal values both pass; a state need not have reached zero.
    for (const float x : states)
        EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL);
    for (const double x : {s.highPass[0].s1, s.mudBand[1].s2, s.presenceBand[0].s1})
        EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL);
}

TEST(Robustness, TheCallersFloatingPointModeIsRestored)
{
    // 1e-38 is below the smallest normal float, about 1.18e-38, so its half is subnormal, or 0 if
    // flushing is still on. volatile makes the multiplication happen at run time, after run().
    volatile float tiny = 1e-38f;
    EngineState s = preparedEngine();
    run(s, sine(64, 100.0, 0.5f));
    volatile float half = tiny * 0.5f;
    EXPECT_EQ(std::fpclassify(half), FP_SUBNORMAL) << "process() must not leave flush-to-zero on";
}

} // namespace
