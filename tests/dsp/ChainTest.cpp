// The block operation as a whole: independence from block sizes, in-place buffers, one
// channel, bypass and mix, and the chain with every treatment turned off.
#include "tests/dsp/EngineHarness.hpp"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A busy stereo signal: a low tone, a mid tone, clicks and different left and right.
StereoBuffer busySignal(size_t frames)
{
    StereoBuffer b(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / 48000.0;
        // Three frames of 0.6 at the start of each 300, the first at frame 0, so even a short run
        // holds attacks as well as steady tones.
        const float click = (i % 300) < 3 ? 0.6f : 0.0f;
        b.left[i] = static_cast<float>(0.5 * std::sin(2 * kPi * 55 * t) + 0.2 * std::sin(2 * kPi * 3100 * t)) + click;
        // The click is subtracted here and added on the left, and the tones differ too, so swapped
        // or merged channels change the output.
        b.right[i] = static_cast<float>(0.4 * std::sin(2 * kPi * 57 * t) + 0.3 * std::sin(2 * kPi * 400 * t)) - click;
    }
    return b;
}

EngineParams fullTreatment()
{
    EngineParams p;
    p.improve = p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    p.input = 6.0f;
    return p;
}

// Both engines start as copies of one prepared record, so a difference can only come from how the
// 512 frames are cut. The cuts at 100 and 300 are not multiples of 32, so the count towards the
// next band re-design has to carry over from block to block.
TEST(Chain, OutputDoesNotDependOnTheBlockSizes)
{
    const StereoBuffer input = busySignal(512);
    EngineState whole = preparedEngine(fullTreatment());
    EngineState split = whole;

    const StereoBuffer expected = run(whole, input, 512);

    StereoBuffer output(512);
    size_t start = 0;
    for (const uint32_t n : {100u, 200u, 212u})
    {
        const float* ins[2] = {input.left.data() + start, input.right.data() + start};
        float* outs[2] = {output.left.data() + start, output.right.data() + start};
        process(split, ins, outs, n, 2);
        start += n;
    }

    EXPECT_EQ(output.left, expected.left);
    EXPECT_EQ(output.right, expected.right);
    // Comparing the state as well catches a divergence that has not yet reached the 512 output
    // frames.
    EXPECT_TRUE(sameBytesApartFromMeters(split, whole));
}

TEST(Chain, InPlaceBuffersGiveTheSameOutput)
{
    const StereoBuffer input = busySignal(2048);
    EngineState separate = preparedEngine(fullTreatment());
    EngineState inPlace = separate;

    const StereoBuffer expected = run(separate, input);

    StereoBuffer buffer = input;
    // Input and output pointers are the same, so each frame must be read on both channels before
    // its outputs are written.
    const float* ins[2] = {buffer.left.data(), buffer.right.data()};
    float* outs[2] = {buffer.left.data(), buffer.right.data()};
    process(inPlace, ins, outs, 2048, 2);

    EXPECT_EQ(buffer.left, expected.left);
    EXPECT_EQ(buffer.right, expected.right);
}

TEST(Chain, OneChannelFeedsBothLanesAndWritesOnlyOutputZero)
{
    const StereoBuffer input = busySignal(1024);
    StereoBuffer mono(1024);
    mono.left = mono.right = input.left;

    EngineState stereoState = preparedEngine(fullTreatment());
    EngineState monoState = stereoState;
    const StereoBuffer expected = run(stereoState, mono);

    std::vector<float> out0(1024), out1(1024, 12345.0f);
    // There is one input pointer only: with a channel count of 1, reading ins[1] would run past
    // this array.
    const float* ins[1] = {input.left.data()};
    float* outs[2] = {out0.data(), out1.data()};
    process(monoState, ins, outs, 1024, 1);

    EXPECT_EQ(out0, expected.left);
    EXPECT_EQ(out1, std::vector<float>(1024, 12345.0f)) << "output 1 must stay untouched";
    // Band power is a mean over both lanes. If the single input fed one lane and left the other
    // silent, this would be half the stereo figure.
    EXPECT_EQ(monoState.bandPower[0], stereoState.bandPower[0]);
}

TEST(Chain, ZeroFramesTouchesNothing)
{
    EngineState s = preparedEngine(fullTreatment());
    // Running first moves the state away from its prepared values, so a call that reset or
    // advanced something would show.
    run(s, busySignal(300));
    const EngineState before = s;
    float sample = 7.0f;
    const float* ins[2] = {&sample, &sample};
    float* outs[2] = {&sample, &sample};
    process(s, ins, outs, 0, 2);
    EXPECT_TRUE(sameBytes(s, before));
    EXPECT_EQ(sample, 7.0f);
}

// Prepare starts the smoothed bypass at its target, so the wet share is 0 from the first frame and
// (wet - dry) * 0 + dry gives back dry without rounding.
TEST(Chain, BypassFromPrepareGivesTheDryInputExactly)
{
    EngineParams p = fullTreatment();
    p.bypass = 1.0f;
    EngineState s = preparedEngine(p);
    StereoBuffer input = busySignal(4096);
    input.left[10] = 20.0f;  // sanitised to 16 on the dry side as well
    const StereoBuffer output = run(s, input);

    // Changed only after the run, to turn the input into the expected output: the 20 fed in must
    // come back as 16.
    input.left[10] = 16.0f;
    EXPECT_EQ(output.left, input.left);
    EXPECT_EQ(output.right, input.right);
}

TEST(Chain, MixAtZeroGivesTheDryInputExactly)
{
    EngineParams p = fullTreatment();
    p.mix = 0.0f;
    EngineState s = preparedEngine(p);
    const StereoBuffer input = busySignal(2048);
    const StereoBuffer output = run(s, input);
    EXPECT_EQ(output.left, input.left);
}

TEST(Chain, SwitchingBypassCrossfadesWithoutAClick)
{
    // A steady mid tone: the processed and dry versions differ in level and phase, so
    // cutting between them would jump.
    const StereoBuffer input = sine(48000, 200.0, 0.4f);
    EngineParams p = fullTreatment();
    // A factor of about 0.25 on the processed side keeps it well below the dry level, so a hard
    // switch would be visible as a jump.
    p.output = -12.0f;
    EngineState s = preparedEngine(p);

    StereoBuffer first(24000), second(24000);
    std::copy_n(input.left.begin(), 24000, first.left.begin());
    std::copy_n(input.right.begin(), 24000, first.right.begin());
    std::copy(input.left.begin() + 24000, input.left.end(), second.left.begin());
    std::copy(input.right.begin() + 24000, input.right.end(), second.right.begin());

    const StereoBuffer before = run(s, first);
    // Only the target changes. The smoothed value glides to it from 0, which is what makes the
    // crossfade.
    s.target.bypass = 1.0f;
    const StereoBuffer after = run(s, second);

    // A 200 Hz sine of 0.4 moves at most 2*pi*200/48000*0.4 = 0.0105 per frame.
    float largestJump = std::fabs(after.left[0] - before.left[23999]);
    for (size_t i = 1; i < after.frames(); ++i)
        largestJump = std::max(largestJump, std::fabs(after.left[i] - after.left[i - 1]));
    // The margin over the sine's own slope is for the fade. Its first step moves the share by
    // kSmooth, 8.33e-4, and later ones by less, so a wet-dry gap of 0.5 adds about 0.0004 per
    // frame.
    EXPECT_LT(largestJump, 0.0115f);

    // 25 ms later the dry signal dominates; a second later the processed share is gone.
    EXPECT_NEAR(s.smoothed.bypass, 1.0f, 1e-4f);
    EXPECT_NEAR(after.left[23999], input.left[47999], 1e-4f);
}

TEST(Chain, WithImproveAtZeroOnlyGainsPeakControlAndMixRemain)
{
    EngineParams p;
    p.improve = 0.0f;
    p.low = p.punch = p.clean = p.definition = p.character = 100.0f;
    p.input = 6.0f;
    p.output = -3.0f;
    p.mix = 70.0f;
    EngineState s = preparedEngine(p);
    StereoBuffer input = busySignal(4096);
    // Left peaks at no more than 0.5 + 0.2 + 0.6 = 1.3, so scaled it stays within 0.26. After +6
    // dB and -3 dB that is 0.367, under the ceiling of 0.501.
    for (float& x : input.left)
        x *= 0.2f;
    input.right = input.left;
    const StereoBuffer output = run(s, input);

    const float gainIn = std::pow(10.0f, 0.05f * 6.0f);
    const float gainOut = std::pow(10.0f, 0.05f * -3.0f);
    const float wetShare = (70.0f * 0.01f) * (1.0f - 0.0f);
    EXPECT_EQ(s.peakCutDb, 0.0f) << "the test signal must stay under the ceiling";
    for (size_t i = 0; i < input.frames(); ++i)
    {
        const float dry = input.left[i];
        const float wet = gainOut * (gainIn * dry);
        // The comparison is exact, so the order of the float operations here has to match the
        // engine's; regrouping the gains could change the last bit. The 1.0f is the peak gain at 0
        // dB cut.
        ASSERT_EQ(output.left[i], (wet * 1.0f - dry) * wetShare + dry) << i;
    }
}

} // namespace
