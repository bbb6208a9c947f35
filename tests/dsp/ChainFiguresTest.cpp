// The per-sample steps against figures worked out by hand from their definitions, on small
// fixtures: a prepared engine with chosen state, one frame (or a few), and the value the
// step must give. Each case isolates one step so that a wrong constant in it shows.
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::test {
namespace {

constexpr double kFs = 48000.0;

double onePoleForTime(double seconds) { return 1.0 - std::exp(-1.0 / (seconds * kFs)); }
double onePoleForCorner(double hz) { return 1.0 - std::exp(-2.0 * kPi * hz / kFs); }

// Every treatment off except the ones a case names.
EngineParams only(std::initializer_list<float EngineParams::*> fields, float improve = 100.0f)
{
    EngineParams p;
    p.improve = improve;
    p.low = p.punch = p.clean = p.definition = p.character = 0.0f;
    for (const auto field : fields)
        p.*field = 100.0f;
    return p;
}

// One frame of the given input through the engine; returns the two output samples.
std::pair<float, float> oneFrame(EngineState& s, float left, float right)
{
    const float in[2] = {left, right};
    float out[2] = {};
    const float* ins[2] = {&in[0], &in[1]};
    float* outs[2] = {&out[0], &out[1]};
    process(s, ins, outs, 1, 2);
    return {out[0], out[1]};
}

// Within tolerance of the expected value, or within the rounding of the single-precision
// chain (1e-9) for values near 0.
void expectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, std::max(tolerance * std::fabs(expected), 1e-9)) << what;
}

TEST(ChainFigures, BandPowersOfOneKnownFrame)
{
    // improve 0: conditioned is the input itself. From zero state the one-poles hold k·x, so
    // low = k120·x, mid = (k700 - k120)·x, high = (1 - kHigh)·x, and each power is kPower
    // times the mean square over the channels.
    EngineState s = preparedEngine(only({}, 0.0f));
    const double left = 0.5, right = -0.25;
    oneFrame(s, static_cast<float>(left), static_cast<float>(right));

    const double meanSquare = 0.5 * (left * left + right * right);
    const double k120 = onePoleForCorner(120.0), k700 = onePoleForCorner(700.0), kHigh = onePoleForCorner(5000.0);
    const double kPower = onePoleForTime(0.12);
    const double scale[4] = {1.0, k120 * k120, (k700 - k120) * (k700 - k120), (1.0 - kHigh) * (1.0 - kHigh)};
    const char* names[4] = {"full", "low", "mid", "high"};
    for (int j = 0; j < 4; ++j)
        expectRelative(s.bandPower[j], kPower * meanSquare * scale[j], 1e-5, names[j]);
}

// Band powers set to chosen shares of the full band; silence keeps the shares (every power
// decays by the same factor), so the targets hold still while the reductions move.
EngineState withShares(float low, float mid, float high, const EngineParams& params)
{
    EngineState s = preparedEngine(params);
    s.bandPower[0] = 1.0f;
    s.bandPower[1] = low;
    s.bandPower[2] = mid;
    s.bandPower[3] = high;
    return s;
}

TEST(ChainFigures, ReductionTargetsAndAttackForKnownShares)
{
    // Shares 0.5 low, 0.25 mid, 0.2 high: amounts (0.5 - 0.38)·12 = 1.44, (0.25 - 0.18)·18 =
    // 1.26 and (0.2 - 0.1)·20 = 2 dB at improve, low and clean 100; each reduction starts at
    // 0 and takes kAttack of its target per frame.
    const double kAttack = onePoleForTime(0.015);
    EngineState s = withShares(0.5f, 0.25f, 0.2f, only({&EngineParams::low, &EngineParams::clean}));
    oneFrame(s, 0.0f, 0.0f);
    expectRelative(s.lowCutDb, kAttack * 1.44, 1e-4, "low");
    expectRelative(s.mudCutDb, kAttack * 1.26, 1e-4, "mud");
    expectRelative(s.highCutDb, kAttack * 2.0, 1e-4, "high");

    // After 15 ms (720 frames) 63.2 % of each target.
    for (int i = 1; i < 720; ++i)
        oneFrame(s, 0.0f, 0.0f);
    const double reached = 1.0 - std::pow(1.0 - kAttack, 720.0);
    EXPECT_NEAR(reached, 0.632, 0.001);
    expectRelative(s.lowCutDb, reached * 1.44, 1e-3, "low after 15 ms");
    expectRelative(s.mudCutDb, reached * 1.26, 1e-3, "mud after 15 ms");
    expectRelative(s.highCutDb, reached * 2.0, 1e-3, "high after 15 ms");
}

TEST(ChainFigures, ReductionAmountsScaleAndSaturate)
{
    // Shares 0.8, 0.4, 0.3 are past every ceiling (4, 3, 3 dB); improve 50 and low/clean 100
    // halve them.
    const double kAttack = onePoleForTime(0.015);
    EngineParams p = only({&EngineParams::low, &EngineParams::clean}, 50.0f);
    EngineState s = withShares(0.8f, 0.4f, 0.3f, p);
    oneFrame(s, 0.0f, 0.0f);
    expectRelative(s.lowCutDb, kAttack * 2.0, 1e-4, "low");
    expectRelative(s.mudCutDb, kAttack * 1.5, 1e-4, "mud");
    expectRelative(s.highCutDb, kAttack * 1.5, 1e-4, "high");

    // Just above each threshold: 0.39, 0.19 and 0.11 give 0.12, 0.18 and 0.2 dB.
    EngineState t = withShares(0.39f, 0.19f, 0.11f, only({&EngineParams::low, &EngineParams::clean}));
    oneFrame(t, 0.0f, 0.0f);
    expectRelative(t.lowCutDb, kAttack * 0.12, 1e-3, "low near its threshold");
    expectRelative(t.mudCutDb, kAttack * 0.18, 1e-3, "mud near its threshold");
    expectRelative(t.highCutDb, kAttack * 0.2, 1e-3, "high near its threshold");
}

TEST(ChainFigures, ReductionsReleaseWithTheirSlowCoefficient)
{
    const double kRelease = onePoleForTime(0.25);
    EngineState s = preparedEngine(only({&EngineParams::low, &EngineParams::clean}));
    s.lowCutDb = 2.0f;
    s.mudCutDb = 1.0f;
    s.highCutDb = 3.0f;
    oneFrame(s, 0.0f, 0.0f);
    expectRelative(s.lowCutDb, 2.0 * (1.0 - kRelease), 1e-6, "low");
    expectRelative(s.mudCutDb, 1.0 * (1.0 - kRelease), 1e-6, "mud");
    expectRelative(s.highCutDb, 3.0 * (1.0 - kRelease), 1e-6, "high");
}

TEST(ChainFigures, TransientMeasureForAKnownEnvelopePair)
{
    // Only punch: the output is the high-passed input times the punch gain. From envelopes
    // 0.06 and 0.05 and a quiet input the measure is (fast - slow)/(slow + 0.01) after this
    // frame's envelope steps, about 0.16, and the gain 10^(0.05·2·measure).
    const double kFast = onePoleForTime(0.003), kSlow = onePoleForTime(0.07);
    const double omega = 2.0 * kPi * 18.0 / kFs;
    const double alpha = std::sin(omega) / std::sqrt(2.0);
    const double b0 = 0.5 * (1.0 + std::cos(omega)) / (1.0 + alpha);
    EXPECT_NEAR(b0, 0.998335, 1e-6);

    for (const double slow : {0.05, 0.2})
    {
        EngineState s = preparedEngine(only({&EngineParams::punch}));
        s.envFast = 0.06f;
        s.envSlow = static_cast<float>(slow);
        const double x = 0.001;
        const float out = oneFrame(s, static_cast<float>(x), static_cast<float>(x)).first;

        const double conditioned = b0 * x;
        const double fast = 0.06 + kFast * (conditioned - 0.06);
        const double slowNext = slow + kSlow * (conditioned - slow);
        const double measure = std::max(0.0, std::min((fast - slowNext) / (slowNext + 0.01), 1.0));
        if (slow == 0.05)
        {
            EXPECT_NEAR(measure, 0.16, 0.01);
        }
        else
        {
            EXPECT_EQ(measure, 0.0);
        }
        expectRelative(out, std::pow(10.0, 0.05 * 2.0 * measure) * conditioned, 1e-5, "punch gain");
    }
}

TEST(ChainFigures, CharacterTermForKnownLows)
{
    // Only character, silent input: the low band is the 120 Hz state after one step towards 0,
    // and the output is the character term alone, (0.7·c)·(c·(0.5·tanh(2·low) - low)) with
    // c = improve·character/10^4.
    struct Case
    {
        float character;
        double low;
    };
    const double k120 = onePoleForCorner(120.0);
    for (const Case c : {Case{100.0f, 1.0}, Case{100.0f, -0.3}, Case{50.0f, 1.0}, Case{100.0f, 0.01}})
    {
        EngineParams p = only({});
        p.character = c.character;
        EngineState s = preparedEngine(p);
        s.lp120[0] = s.lp120[1] = static_cast<float>(c.low / (1.0 - k120));
        const float out = oneFrame(s, 0.0f, 0.0f).first;

        const double low = s.lp120[0];
        const double amount = c.character / 100.0;
        const double term = (0.7 * amount) * (amount * (0.5 * std::tanh(2.0 * low) - low));
        expectRelative(out, term, 1e-5, "character term");
        if (c.character == 100.0f && c.low == 1.0)
        {
            EXPECT_NEAR(out, -0.363, 0.001);
        }
        if (c.low == 0.01)
        {
            EXPECT_NEAR(out, -9.3e-7, 0.05e-7);
        }
    }
}

TEST(ChainFigures, BandsAreRedesignedEvery32FramesWhateverTheBlocks)
{
    // A definition that glides changes the presence key on every frame, so the presence
    // band's coefficients change exactly on the frames of the re-design: 0, 32, 64 ...
    // counted from prepare, in one-frame blocks and in blocks of other sizes alike.
    EngineParams start = only({}, 100.0f);
    auto framesOfChange = [&](const std::vector<uint32_t>& blocks) {
        EngineState s = preparedEngine(start);
        s.target.definition = 100.0f;
        std::vector<uint32_t> changes;
        double last = s.presenceBand[0].b0;
        uint32_t frame = 0;
        for (size_t k = 0; frame < 200; ++k)
        {
            const uint32_t n = blocks[std::min(k, blocks.size() - 1)];
            std::vector<float> silence(n, 0.0f), out(n);
            const float* ins[2] = {silence.data(), silence.data()};
            float* outs[2] = {out.data(), out.data()};
            process(s, ins, outs, n, 2);
            if (s.presenceBand[0].b0 != last && frame + n - 1 < 200)
                changes.push_back(frame + n - 1);  // the last frame of the block
            last = s.presenceBand[0].b0;
            frame += n;
        }
        return changes;
    };
    const std::vector<uint32_t> expected = {0, 32, 64, 96, 128, 160, 192};
    EXPECT_EQ(framesOfChange({1}), expected);
    // One frame, then blocks ending on frames 32, 64, ...
    EXPECT_EQ(framesOfChange({1, 32}), expected);
    // Blocks of 7 contain one re-design each time they cross a multiple of 32.
    std::vector<uint32_t> crossing;
    for (uint32_t f = 0; f < 200; f += 32)
        crossing.push_back((f / 7) * 7 + 6);
    EXPECT_EQ(framesOfChange({7}), crossing);
}

} // namespace
} // namespace quorvel::test
