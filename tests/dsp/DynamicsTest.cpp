// The signal-dependent stages: smoothing, the low-end reduction, punch, character and the
// -6 dBFS sample-peak control, with the figures they are designed to reach.
#include "dsp/ExactShortcuts.hpp"
#include "dsp/Logarithm.hpp"
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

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
    EXPECT_EQ(s.smoothed.improve, 100.0f) << "the glide ends on its target, not a step short of it";
}

// Full-scale white noise, left and right independent, from our own generator.
StereoBuffer whiteNoise(size_t frames, uint32_t seed)
{
    StereoBuffer b(frames);
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return 0.99f * static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    };
    for (size_t i = 0; i < frames; ++i)
    {
        b.left[i] = next();
        b.right[i] = next();
    }
    return b;
}

// A control moved by automation while the audio runs, as a producer's null test or a
// bounce at mix 100 does it: once the glide is over, the output is what the same setting
// gives from the start: the dry input bit for bit, or a processed signal held at the ceiling.
enum class GlideEnd { kDryInput, kAtTheCeiling };

struct GlideCase
{
    const char* name;
    float EngineParams::* field;
    float from, to;
    GlideEnd end;
};

void PrintTo(const GlideCase& glide, std::ostream* stream)
{
    *stream << glide.name;
}

class Glide : public ::testing::TestWithParam<std::tuple<GlideCase, double>> {};

TEST_P(Glide, EndsExactlyWhereTheSettingFromTheStartWould)
{
    const GlideCase& glide = std::get<0>(GetParam());
    const double fs = std::get<1>(GetParam());
    EngineParams p;
    p.*glide.field = glide.from;
    EngineState s = preparedEngine(p, fs);
    run(s, whiteNoise(static_cast<size_t>(fs / 10), 1));

    s.target.*glide.field = glide.to;
    const StereoBuffer input = whiteNoise(static_cast<size_t>(fs * 1.5), 2);
    const StereoBuffer output = run(s, input);

    // A glide of 25 ms is over well within a second.
    const auto settled = static_cast<size_t>(fs);
    if (glide.end == GlideEnd::kDryInput)
    {
        float largestDifference = 0.0f;
        for (size_t i = settled; i < input.frames(); ++i)
            largestDifference = std::max({largestDifference, std::fabs(output.left[i] - input.left[i]),
                                          std::fabs(output.right[i] - input.right[i])});
        EXPECT_EQ(largestDifference, 0.0f);
    }
    else
    {
        const auto from = static_cast<std::ptrdiff_t>(settled);
        const float peak = std::max(peakOf(std::vector<float>(output.left.begin() + from, output.left.end())),
                                    peakOf(std::vector<float>(output.right.begin() + from, output.right.end())));
        EXPECT_LE(peak, kCeilingWithRounding);
        EXPECT_GT(peak, 0.5f) << "the peak control must be at work";
    }
}

INSTANTIATE_TEST_SUITE_P(
    BypassAndMix, Glide,
    ::testing::Combine(::testing::Values(GlideCase{"BypassOn", &EngineParams::bypass, 0.0f, 1.0f, GlideEnd::kDryInput},
                                         GlideCase{"BypassOff", &EngineParams::bypass, 1.0f, 0.0f, GlideEnd::kAtTheCeiling},
                                         GlideCase{"MixToZero", &EngineParams::mix, 100.0f, 0.0f, GlideEnd::kDryInput},
                                         GlideCase{"MixBackTo100", &EngineParams::mix, 0.0f, 100.0f, GlideEnd::kAtTheCeiling}),
                       ::testing::Values(44100.0, 48000.0, 96000.0, 384000.0)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_at" + std::to_string(int(std::get<1>(info.param)));
    });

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

TEST(PeakControl, ActsFromExactlyItsStartingLevel)
{
    // With improve at 0 from the start the processed sample is the input itself, so a frame
    // of the given level reaches the control unchanged. The control starts at the level
    // where 20·log10(p) + 6 first rises above 0: there the excess is measured, one float
    // below it there is none.
    const float level = fastmath::kPeakExcessStarts;
    const struct
    {
        const char* what;
        float wetPeak;
        bool reduces;
    } cases[] = {{"at the level", level, true}, {"one float below", std::nextafter(level, 0.0f), false}};
    for (const auto& c : cases)
    {
        EngineParams p;
        p.improve = 0.0f;
        EngineState s = preparedEngine(p);
        const StereoBuffer out = run(s, StereoBuffer(1, c.wetPeak));
        const float excess = 20.0f * fastmath::logarithmTen(c.wetPeak) + 6.0f;
        if (c.reduces)
        {
            EXPECT_GT(excess, 0.0f) << c.what;
            EXPECT_EQ(s.peakCutDb, excess) << c.what;
            EXPECT_EQ(s.meterPeakGr, excess) << c.what;
            EXPECT_LT(out.left[0], c.wetPeak) << c.what;
        }
        else
        {
            EXPECT_LE(excess, 0.0f) << c.what;
            EXPECT_EQ(s.peakCutDb, 0.0f) << c.what;
            EXPECT_EQ(s.meterPeakGr, 0.0f) << c.what;
            EXPECT_EQ(out.left[0], c.wetPeak) << c.what;
        }
    }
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
