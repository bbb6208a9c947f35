// prepare() and designBandFilters(): the rate clamp, the one-pole coefficients, the three
// biquad designs and the rule that skips a design when nothing moved.
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>

using namespace quorvel;
using namespace quorvel::test;

namespace {

struct RateCase
{
    double given;
    double stored;
};

class SampleRateClamp : public ::testing::TestWithParam<RateCase> {};

// The valid range is 8000 to 384000 with both ends included; 7999.9 and 384000.5 fall just outside
// and pin the limits.
TEST_P(SampleRateClamp, StoresUsableRatesAndReplacesTheRestBy48000)
{
    EngineState state = preparedEngine({}, GetParam().given);
    EXPECT_EQ(state.sampleRate, GetParam().stored);
}

// NaN compares false with everything, so the clamp has to ask whether a rate is inside the range.
// Asking whether it is below or above would let NaN through.
INSTANTIATE_TEST_SUITE_P(Rates, SampleRateClamp, ::testing::Values(
    RateCase{44100.0, 44100.0}, RateCase{8000.0, 8000.0}, RateCase{384000.0, 384000.0},
    RateCase{7999.9, 48000.0}, RateCase{384000.5, 48000.0}, RateCase{0.0, 48000.0},
    RateCase{-44100.0, 48000.0}, RateCase{std::numeric_limits<double>::quiet_NaN(), 48000.0},
    RateCase{std::numeric_limits<double>::infinity(), 48000.0}),
    [](const auto& info) {
        std::string name = std::to_string(info.param.given);
        // Test names may hold only letters, digits and underscores, while std::to_string gives
        // points and minus signs.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        // The index keeps names unique whatever the value prints as: 7999.9 is case 3 and becomes
        // rate_3_7999_900000.
        return "rate_" + std::to_string(info.index) + "_" + name;
    });

TEST(Coefficients, MatchTheTimeConstantsAt48k)
{
    const EngineState s = preparedEngine();
    struct Row { const char* name; float value; double expected; };
    const Row rows[] = {
        {"kSmooth", s.kSmooth, 8.32986e-4}, {"k120", s.k120, 0.0155852},
        {"k700", s.k700, 0.0875571},        {"kHigh", s.kHigh, 0.480297},
        {"kPower", s.kPower, 1.73596e-4},   {"kFast", s.kFast, 6.92039e-3},
        {"kSlow", s.kSlow, 2.97575e-4},     {"kAttack", s.kAttack, 1.38792e-3},
        {"kRelease", s.kRelease, 8.33299e-5}, {"kPeakRelease", s.kPeakRelease, 1.38879e-4},
    };
    // The tolerance is relative because the values run from 8e-5 to 0.48. The table has six
    // digits, a rounding of at most 5e-6, which fits well inside 2e-5.
    for (const Row& row : rows)
        EXPECT_NEAR(row.value, row.expected, row.expected * 2e-5) << row.name;

    // Computed in double and stored as float: bit-exact against the formula.
    EXPECT_EQ(s.kSmooth, static_cast<float>(1.0 - std::exp(-1.0 / (0.025 * 48000.0))));
}

TEST(Coefficients, HighCornerIsThreeTenthsOfTheRateUpTo5000Hz)
{
    const struct { double fs; double cornerHz; } cases[] = {
        {8000.0, 2400.0}, {16000.0, 4800.0}, {16666.0, 4999.8}, {20000.0, 5000.0}, {384000.0, 5000.0}};
    for (const auto& c : cases)
    {
        const EngineState s = preparedEngine({}, c.fs);
        // Solves k = 1 - exp(-2*pi*f/fs) for f, to check the corner in Hz. At 16666 the rule gives
        // 4999.8, just under the cap; at 20000 it would give 6000 and is held at 5000.
        const double corner = -std::log(1.0 - static_cast<double>(s.kHigh)) * c.fs / (2.0 * kPi);
        EXPECT_NEAR(corner, c.cornerHz, c.cornerHz * 1e-5) << c.fs;
    }
}

TEST(BandDesign, HighPassAt48k)
{
    const EngineState s = preparedEngine();
    for (const Biquad& b : s.highPass)
    {
        EXPECT_NEAR(b.b0, 0.998335, 1e-6);
        // b1 is -2 * b0 up to rounding, so with b2 equal to b0 the three sum to 0 and a constant
        // input is removed.
        EXPECT_NEAR(b.b1, -1.996671, 1e-6);
        EXPECT_EQ(b.b2, b.b0);
        EXPECT_NEAR(b.a1, -1.996668, 1e-6);
        EXPECT_NEAR(b.a2, 0.996673, 1e-6);
    }
}

TEST(BandDesign, MudBandAt3dBCutAndPresenceAtFullBoost)
{
    EngineState s = preparedEngine();
    s.mudCutDb = 3.0f;
    // The design reads the smoothed values, so setting them directly gives full boost without
    // running the glide.
    s.smoothed.improve = 100.0f;
    s.smoothed.definition = 100.0f;
    designBandFilters(s);

    for (const Biquad& b : s.mudBand)
    {
        EXPECT_NEAR(b.b0, 0.991457, 1e-6);
        EXPECT_NEAR(b.b1, -1.939896, 1e-6);
        EXPECT_NEAR(b.b2, 0.950038, 1e-6);
        // A peaking band shares its middle coefficient between numerator and denominator. Its sums
        // also agree, 0.0016 on both sides for this cut, so the gain at 0 Hz stays 1.
        EXPECT_EQ(b.a1, b.b1);
        EXPECT_NEAR(b.a2, 0.941494, 1e-6);
    }
    for (const Biquad& b : s.presenceBand)
    {
        EXPECT_NEAR(b.b0, 1.037892, 1e-6);
        EXPECT_NEAR(b.b1, -1.602079, 1e-6);
        EXPECT_NEAR(b.b2, 0.632994, 1e-6);
        EXPECT_NEAR(b.a2, 0.670887, 1e-6);
    }
    EXPECT_EQ(s.designedMudCutDb, 3.0f);
    EXPECT_EQ(s.designedPresence, 1.0f);
}

TEST(BandDesign, FlatSettingsGiveExactIdentityBands)
{
    // Defaults: no cut yet and definition 0; then improve 0 with definition at 100.
    for (const float improve : {45.0f, 0.0f})
    {
        EngineParams targets;
        targets.improve = improve;
        targets.definition = improve == 0.0f ? 100.0f : 0.0f;
        const EngineState s = preparedEngine(targets);
        for (const Biquad* pair : {s.mudBand, s.presenceBand})
            for (int ch = 0; ch < 2; ++ch)
            {
                // Equal numerator and denominator coefficients cancel, so the band passes its
                // input unchanged. Exact equality is required, since a nearly flat band would
                // still colour the signal.
                EXPECT_EQ(pair[ch].b0, 1.0);
                EXPECT_EQ(pair[ch].b1, pair[ch].a1);
                EXPECT_EQ(pair[ch].b2, pair[ch].a2);
            }
    }
}

TEST(BandDesign, SkipsWhileTheCutMovesLessThanATolerance)
{
    EngineState s = preparedEngine();
    s.mudCutDb = 1.0f;
    designBandFilters(s);
    const EngineState designed = s;

    s.mudCutDb = 1.0009f;
    designBandFilters(s);
    EXPECT_EQ(s.designedMudCutDb, 1.0f) << "a 0.0009 dB change must not re-design";
    EXPECT_EQ(s.mudBand[0].b0, designed.mudBand[0].b0);
    EXPECT_EQ(s.highPass[1].a2, designed.highPass[1].a2);

    // Only 0.0002 above the previous call's value but 0.0011 from the last designed one, and it is
    // the latter that counts. Comparing with the previous call would let a slow drift go on
    // without a re-design.
    s.mudCutDb = 1.0011f;
    designBandFilters(s);
    EXPECT_EQ(s.designedMudCutDb, 1.0011f);
    EXPECT_NE(s.mudBand[0].b0, designed.mudBand[0].b0);
    EXPECT_EQ(s.mudBand[1].b0, s.mudBand[0].b0) << "left and right share coefficients";

    // A NaN marker never skips.
    s.designedMudCutDb = std::numeric_limits<float>::quiet_NaN();
    // The cut has not moved since the last design, so only the NaN marker can cause this one; the
    // marker turning back into 1.0011 shows that it ran.
    designBandFilters(s);
    EXPECT_EQ(s.designedMudCutDb, 1.0011f);
}

TEST(Prepare, ResetsRunningStateAndStartsWithoutGlide)
{
    EngineParams targets;
    targets.input = 6.0f;
    targets.bypass = 1.0f;
    EngineState s = preparedEngine(targets);
    // Fills filters, envelopes and meters with leftovers that prepare has to clear.
    run(s, sine(4800, 60.0, 0.9f));

    targets.improve = 80.0f;
    s.target = targets;
    prepare(s, 48000.0);

    EngineState fresh = preparedEngine(targets);
    // A byte comparison covers the whole record, so a field that prepare forgets to reset fails
    // here without being named.
    EXPECT_TRUE(sameBytes(s, fresh)) << "prepare must reach the same record from any state";
    EXPECT_EQ(s.smoothed.improve, 80.0f);
    EXPECT_EQ(s.designedMudCutDb, 0.0f);
}

} // namespace
