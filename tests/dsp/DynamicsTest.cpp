// The signal-dependent stages: smoothing, the low-end reduction, punch, character and the
// -6 dBFS sample-peak control, with the figures they are designed to reach.
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// -6 dBFS, 10^(-0.3).
constexpr float kCeiling = 0.50118723f;
// The logarithm, the power of ten and the mix (which adds and subtracts the dry sample even
// at 100 %) each round, so the ceiling holds to within a few float steps (one is 6e-8 here).
constexpr float kCeilingWithRounding = kCeiling + 4 * 5.9604645e-8f;

TEST(Smoothing, ATargetStepIsTwoThirdsDoneAfter25ms)
{
    EngineParams p;
    p.improve = 0.0f;
    EngineState s = preparedEngine(p);
    s.target.improve = 100.0f;
    run(s, StereoBuffer(1200));
    EXPECT_NEAR(s.smoothed.improve, 100.0f * (1.0f - std::exp(-1.0f)), 0.01f);
    run(s, StereoBuffer(48000 * 2));
    EXPECT_LT(s.smoothed.improve, 100.0f) << "the glide is never snapped to its target";
    EXPECT_GT(s.smoothed.improve, 99.99f);
}

struct LowEndCase
{
    float improve, low, expectedDb;
};

class LowEndReduction : public ::testing::TestWithParam<LowEndCase> {};

TEST_P(LowEndReduction, SettlesAtItsCeilingForADeepTone)
{
    EngineParams p;
    p.improve = GetParam().improve;
    p.low = GetParam().low;
    EngineState s = preparedEngine(p);
    run(s, sine(48000 * 4, 40.0, 0.3f));
    EXPECT_NEAR(s.lowCutDb, GetParam().expectedDb, 0.005f);
    EXPECT_NEAR(s.meterLowGr, GetParam().expectedDb, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Amounts, LowEndReduction, ::testing::Values(
    LowEndCase{45.0f, 35.0f, 0.63f}, LowEndCase{100.0f, 100.0f, 4.0f}, LowEndCase{100.0f, 0.0f, 0.0f}),
    [](const auto& info) {
        return "improve" + std::to_string(int(info.param.improve)) + "_low" + std::to_string(int(info.param.low));
    });

TEST(Cleanup, CleanAtZeroLeavesMudAndHighsAlone)
{
    EngineParams p;
    p.clean = 0.0f;
    p.improve = 100.0f;
    EngineState s = preparedEngine(p);
    StereoBuffer input = sine(48000, 300.0, 0.3f);
    const StereoBuffer highs = sine(48000, 9000.0, 0.3f);
    for (size_t i = 0; i < input.frames(); ++i)
        input.left[i] = input.right[i] = input.left[i] + highs.left[i];
    run(s, input);
    EXPECT_EQ(s.mudCutDb, 0.0f);
    EXPECT_EQ(s.highCutDb, 0.0f);

    s.target.clean = 100.0f;
    run(s, input);
    EXPECT_GT(s.mudCutDb, 0.5f);
    EXPECT_GT(s.highCutDb, 0.5f);
    EXPECT_NEAR(s.designedMudCutDb, s.mudCutDb, 0.01f) << "the mud band follows the cut";
}

TEST(Punch, AnAttackRaisesTheGainByTheDesignedAmountThenSettles)
{
    // Only punch colours this signal (low, clean and character off; the square stays under
    // the ceiling), so the ratio to the same run without punch is the punch gain.
    EngineParams p;
    p.low = p.clean = p.character = 0.0f;
    EngineParams noPunch = p;
    noPunch.punch = 0.0f;
    EngineState with = preparedEngine(p);
    EngineState without = preparedEngine(noPunch);

    StereoBuffer input(24000);
    for (size_t i = 4800; i < input.frames(); ++i)
        input.left[i] = input.right[i] = ((i / 60) % 2) ? 0.25f : -0.25f;
    const StereoBuffer a = run(with, input);
    const StereoBuffer b = run(without, input);

    float largestGain = 1.0f;
    for (size_t i = 4800; i < input.frames(); ++i)
        if (std::fabs(b.left[i]) > 0.05f)
            largestGain = std::max(largestGain, a.left[i] / b.left[i]);
    // 10^(0.05 * 2 * 0.45 * 0.25): 0.225 dB at the defaults.
    EXPECT_NEAR(largestGain, std::pow(10.0f, 0.05f * 0.225f), 2e-5f);

    const size_t last = input.frames() - 1;
    EXPECT_NEAR(a.left[last] / b.left[last], 1.0f, 1e-3f) << "a steady level settles back to 1";
}

TEST(Character, SaturatesLoudLowsAndLeavesQuietOnesAlone)
{
    // At improve and character 100 a deep tone loses level towards the saturator's ceiling;
    // a quiet one passes almost unchanged.
    auto lowPeak = [](float character, float amplitude) {
        EngineParams p;
        p.improve = 100.0f;
        p.low = p.punch = p.clean = 0.0f;
        p.character = character;
        p.output = -12.0f;
        EngineState s = preparedEngine(p);
        const StereoBuffer out = run(s, sine(48000, 30.0, amplitude));
        return peakOf(std::vector<float>(out.left.begin() + 24000, out.left.end()));
    };
    EXPECT_LT(lowPeak(100.0f, 1.0f), 0.93f * lowPeak(0.0f, 1.0f));
    EXPECT_NEAR(lowPeak(100.0f, 0.01f), lowPeak(0.0f, 0.01f), 1e-5f);
}

TEST(PeakControl, ASingleFullScaleSampleLandsOnTheCeiling)
{
    EngineState s = preparedEngine();
    StereoBuffer input(4800);
    input.left[1000] = input.right[1000] = 1.0f;
    const StereoBuffer out = run(s, input, 4800);

    EXPECT_NEAR(std::fabs(out.left[1000]), kCeiling, kCeilingWithRounding - kCeiling);
    EXPECT_GT(s.meterPeakGr, 6.0f);
    EXPECT_LT(s.meterPeakGr, 6.5f);
    EXPECT_LT(s.peakCutDb, s.meterPeakGr) << "the reduction releases after the spike";
}

TEST(PeakControl, HoldsTheCeilingForLoudMaterialAtEveryRate)
{
    for (const double fs : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0})
    {
        EngineParams p;
        p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
        p.input = 18.0f;
        p.output = 6.0f;
        EngineState s = preparedEngine(p, fs);
        StereoBuffer input = sine(static_cast<size_t>(fs / 2), 97.0, 0.9f, fs);
        for (size_t i = 0; i < input.frames(); i += 977)
            input.left[i] = -1.0f;
        const StereoBuffer out = run(s, input);
        EXPECT_LE(peakOf(out.left), kCeilingWithRounding) << fs;
        EXPECT_LE(peakOf(out.right), kCeilingWithRounding) << fs;
        EXPECT_GT(peakOf(out.left), 0.5f) << fs;
    }
}

TEST(PeakControl, HalfMixLetsTheDryPeakThrough)
{
    EngineParams p;
    p.mix = 50.0f;
    EngineState s = preparedEngine(p);
    const StereoBuffer out = run(s, sine(24000, 1000.0, 1.0f));
    const float peak = peakOf(std::vector<float>(out.left.begin() + 12000, out.left.end()));
    EXPECT_GT(peak, 0.7f);
    EXPECT_LT(peak, 0.5f * kCeiling + 0.5f * 1.0f + 0.01f);
}

} // namespace
