// The offline host that the renderer and other tests build on: creation values reach the
// processor through the kit, channels and programs take effect, meters come back.
#include "tools/host/OfflineHost.hpp"

#include "dsp/Engine.hpp"
#include "plugin/ParamSpecs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quorvel;

namespace {

// The host keeps two notions of the rate: sampleRate() returns what was asked for, while the
// engine gets a rate that has been checked on the way. The test pins both, so a change that makes
// one follow the other shows up here.
TEST(OfflineHost, SampleRateReachesTheEngineThroughTheKit)
{
    struct RateCase
    {
        double asked;
        double prepared;
    };
    // 8000 and 384000 pass through unchanged, but 4000 is replaced by 48000 and not raised to the
    // nearest accepted rate.
    for (const RateCase rate : {RateCase{44100.0, 44100.0}, RateCase{8000.0, 8000.0},
                                RateCase{384000.0, 384000.0}, RateCase{4000.0, 48000.0}})
    {
        OfflineHost host(rate.asked, 256);
        EXPECT_EQ(host.sampleRate(), rate.asked);
        host.activate();
        EXPECT_EQ(host.engine().sampleRate, rate.prepared) << rate.asked;
    }

    OfflineHost host(44100.0, 256);
    host.activate();
    // The host is already active here, so the new rate must reach the engine without another
    // activate().
    host.setSampleRate(96000.0);
    EXPECT_EQ(host.engine().sampleRate, 96000.0);
}

TEST(OfflineHost, ValuesSetBeforeActivateAreInForceWithoutGlide)
{
    OfflineHost host(48000.0, 64);
    host.loadProgram(1);
    host.setParameter(kParamLow, 12.0f);
    host.setParameter(kParamOutput, -100.0f);  // clamped by the processor
    // Program index 1 counts from zero. It is loaded before the two settings, so a value not set
    // afterwards keeps the program's own.
    EXPECT_EQ(host.parameter(kParamImprove), kFactoryPrograms[1][kParamImprove]);
    EXPECT_EQ(host.parameter(kParamLow), 12.0f);
    EXPECT_EQ(host.parameter(kParamOutput), -24.0f);

    host.activate();
    // No block has run yet, so equality here means the smoothers start at their targets and do not
    // ramp from the defaults.
    EXPECT_EQ(host.engine().smoothed.low, 12.0f);
    EXPECT_EQ(host.engine().smoothed.output, -24.0f);
    EXPECT_EQ(host.engine().smoothed.improve, kFactoryPrograms[1][kParamImprove]);
}

TEST(OfflineHost, BypassProgramPassesTheInputAndMetersReportTheBlock)
{
    OfflineHost host(48000.0, 128);
    host.loadProgram(4);
    host.activate();

    std::vector<float> left(128, 0.25f), right(128, -0.125f);
    // One sample at 1.0 gives 20 * log10(1.0) = 0 dB, while the rest of the left channel alone
    // would give about -12 dB.
    left[17] = 1.0f;
    const std::vector<float> inLeft = left, inRight = right;
    float* lanes[2] = {left.data(), right.data()};
    // Input and output are the same buffers, which is why the copies to compare with are taken
    // beforehand.
    host.run(lanes, lanes, 128);

    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
    EXPECT_EQ(host.parameter(kParamInPeak), 0.0f);  // a full-scale sample is 0 dBFS
    EXPECT_EQ(host.parameter(kParamOutPeak), 0.0f);
}

TEST(OfflineHost, MonoWritesOnlyTheFirstChannel)
{
    OfflineHost host(48000.0, 64);
    host.setChannels(1);
    EXPECT_EQ(host.channels(), 1u);
    host.activate();

    std::vector<float> input(64, 0.5f), output(64, 7.0f), untouched(64, 7.0f);
    // The second input is null: a mono run must not read it.
    const float* inputs[2] = {input.data(), nullptr};
    float* outputs[2] = {output.data(), untouched.data()};
    host.run(inputs, outputs, 64);

    // 7.0 marks samples that were not written; the last frame is checked to show that the run
    // reached the end of the block.
    EXPECT_NE(output[63], 7.0f);
    EXPECT_EQ(untouched, std::vector<float>(64, 7.0f));
}

TEST(OfflineHost, HostsLiveSideBySideIndependently)
{
    OfflineHost first(48000.0, 32);
    OfflineHost second(44100.0, 32);
    first.setParameter(kParamOutput, -24.0f);
    EXPECT_EQ(second.parameter(kParamOutput), 0.0f);
    first.activate();
    second.activate();
    EXPECT_EQ(first.engine().sampleRate, 48000.0);
    EXPECT_EQ(second.engine().sampleRate, 44100.0);
}

} // namespace
