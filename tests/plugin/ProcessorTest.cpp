// The processor's values, clamps, programs, lifecycle and meter publication.
#include "tests/plugin/ExporterFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Checks the processor from outside through the exporter and, where that shows too little, reads
// the engine's state through pluginOf. Each test or case builds its own processor, so no values
// carry over between them. Parameter values are stored first and reach the engine at activate,
// which takes them at once, or at the next run, which glides to them. Meters are read back as
// parameters right after the block that published them.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 20 * log10(3.16228e-5) in float: what a silent block publishes (only the constructor's
// initial value is exactly -90).
const float kSilentBlockDb = 20.0f * std::log10(3.16228e-5f);

TEST(Values, ConstructionHoldsTheDefaultsAndAPreparedEngine)
{
    const auto exporter = makeExporter(44100.0);
    // In parameter order: ten controls, then four meters, of which the two peaks start at -90 and
    // the two reductions at 0.
    const float defaults[kParamCount] = {0, 45, 35, 25, 35, 0, 15, 100, 0, 0, -90, -90, 0, 0};
    for (uint32_t i = 0; i < kParamCount; ++i)
        EXPECT_EQ(exporter->getParameterValue(i), defaults[i]) << i;
    // One past the last listed value: an index out of range reads as 0.
    EXPECT_EQ(exporter->getParameterValue(14), 0.0f);
    // Construction prepares for 48000 Hz whatever the host's rate; activate follows it.
    EXPECT_EQ(pluginOf(*exporter).getEngine().sampleRate, 48000.0);
}

struct SetCase
{
    uint32_t index;
    float value;
    // What reading the parameter back must give, compared exactly.
    float stored;
};

class SetParameter : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetParameter, ClampsOrIgnores)
{
    const auto exporter = makeExporter();
    exporter->setParameterValue(GetParam().index, GetParam().value);
    EXPECT_EQ(exporter->getParameterValue(GetParam().index), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetParameter, ::testing::Values(
    SetCase{0, 30.0f, 18.0f}, SetCase{0, -18.5f, -18.0f}, SetCase{8, -100.0f, -24.0f},
    SetCase{8, 7.0f, 6.0f}, SetCase{9, 0.4f, 0.4f}, SetCase{9, 2.0f, 1.0f}, SetCase{1, 62.5f, 62.5f},
    SetCase{3, kNaN, 25.0f}, SetCase{3, kInf, 25.0f}, SetCase{3, -kInf, 25.0f},
    SetCase{10, -20.0f, -90.0f}, SetCase{13, 5.0f, 0.0f}));

TEST(Programs, LoadingSetsTheTenControlsOfTheRow)
{
    const auto exporter = makeExporter();
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        // Program 0 equals the defaults, so on a fresh processor a load that did nothing would
        // pass. These two values move controls away first.
        exporter->setParameterValue(kParamDefinition, 80.0f);
        exporter->setParameterValue(kParamOutput, -7.0f);
        exporter->loadProgram(program);
        for (uint32_t i = 0; i < kControlCount; ++i)
            EXPECT_EQ(exporter->getParameterValue(i), kFactoryPrograms[program][i]) << program << " " << i;
    }
    EXPECT_EQ(exporter->getParameterValue(kParamBypass), 1.0f) << "program 4 switches bypass on";

    exporter->setParameterValue(kParamImprove, 12.0f);
    // Valid programs are 0 to 4; loading 5 must leave the controls as they were.
    exporter->loadProgram(5);
    EXPECT_EQ(exporter->getParameterValue(kParamImprove), 12.0f);
}

TEST(Lifecycle, ActivatePreparesForTheHostRateWithoutGlide)
{
    const auto exporter = makeExporter(44100.0);
    exporter->setParameterValue(kParamImprove, 80.0f);
    exporter->setParameterValue(kParamInput, 99.0f);
    // The values have to be set before this call: activate puts them straight into the smoothed
    // state, while a later change would glide.
    exporter->activate();
    const EngineState& engine = pluginOf(*exporter).getEngine();
    EXPECT_EQ(engine.sampleRate, 44100.0);
    EXPECT_EQ(engine.smoothed.improve, 80.0f);
    EXPECT_EQ(engine.smoothed.input, 18.0f) << "the snapshot clamps";
}

TEST(Lifecycle, SampleRateChangesPrepareTheEngine)
{
    // Both ends of the range, 8000 and 384000, are accepted. A rate outside it falls back to 48000
    // rather than to the nearer end, so 4000 does not become 8000.
    const struct { double given, used; } cases[] = {
        {8000.0, 8000.0}, {384000.0, 384000.0}, {96000.0, 96000.0}, {4000.0, 48000.0}, {500000.0, 48000.0}};
    for (const auto& c : cases)
    {
        const auto exporter = makeExporter(44100.0);
        // Moves the engine to 44100 first. It is constructed at 48000, so without this the two
        // fallback cases would pass even if the rate change did nothing.
        exporter->activate();
        exporter->setSampleRate(c.given, true);
        EXPECT_EQ(pluginOf(*exporter).getEngine().sampleRate, c.used) << c.given;
    }
}

TEST(Lifecycle, AParameterChangeReachesTheEngineAtTheNextBlock)
{
    const auto exporter = makeExporter();
    exporter->activate();
    runBlock(*exporter, 64);
    exporter->setParameterValue(kParamOutput, -24.0f);
    // A reference to the live state, so the checks after the second block see what that block
    // changed.
    const EngineState& engine = pluginOf(*exporter).getEngine();
    EXPECT_EQ(engine.target.output, 0.0f);
    runBlock(*exporter, 64);
    EXPECT_EQ(engine.target.output, -24.0f);
    // 64 frames at 48000 Hz are about 1.3 ms, too short for the glide to arrive, so the smoothed
    // value lies strictly between 0 and -24.
    EXPECT_LT(engine.smoothed.output, 0.0f);
    EXPECT_GT(engine.smoothed.output, -24.0f) << "the engine glides to it";
}

TEST(Lifecycle, ChannelCountIsOneOrTwo)
{
    // The count is held between one and two: 0 is treated as 1, and 3 as 2.
    const struct { uint16_t inputs; bool secondWritten; } cases[] = {{1, false}, {2, true}, {3, true}, {0, false}};
    for (const auto& c : cases)
    {
        const auto exporter = makeExporter();
        pluginOf(*exporter).ioChanged(c.inputs, c.inputs);
        exporter->activate();
        // 9 marks a sample nobody wrote. Three buffers are passed in every case, so a write to a
        // channel that should be left alone shows up as a changed mark.
        std::vector<float> in(32, 0.25f), out0(32, 9.0f), out1(32, 9.0f), out2(32, 9.0f);
        const float* ins[3] = {in.data(), in.data(), in.data()};
        float* outs[3] = {out0.data(), out1.data(), out2.data()};
        exporter->run(ins, outs, 32);
        EXPECT_NE(out0[5], 9.0f) << c.inputs;
        EXPECT_EQ(out1[5] != 9.0f, c.secondWritten) << c.inputs;
        EXPECT_EQ(out2[5], 9.0f) << "never more than two outputs; " << c.inputs;
    }
}

struct MeterCase
{
    const char* what;
    float level;
    // Put into the left channel only, at the middle frame; 0 means no peak is added.
    float peakSample;
    float inPeakDb;
};

class MeterPublication : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterPublication, InputPeakInDbfs)
{
    const auto exporter = makeExporter();
    exporter->activate();
    runBlock(*exporter, 256, GetParam().level, GetParam().peakSample);
    EXPECT_EQ(exporter->getParameterValue(kParamInPeak), GetParam().inPeakDb);
}

// Full scale is 0 dB. A peak of 8 would be about 18 dB and one of 100 would be 40 dB, so both are
// published as 12, the upper clamp.
INSTANTIATE_TEST_SUITE_P(Blocks, MeterPublication, ::testing::Values(
    MeterCase{"silence", 0.0f, 0.0f, kSilentBlockDb}, MeterCase{"fullScale", 0.0f, 1.0f, 0.0f},
    MeterCase{"eightTimesFullScale", 0.0f, 8.0f, 12.0f}, MeterCase{"beyondTheClamp", 0.0f, 100.0f, 12.0f}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Meters, SilenceAndEmptyBlocksPublishTheFloor)
{
    // A silent block on a fresh processor, and an empty block after a loud one (whose
    // filter tails would otherwise still show on the output meter).
    for (const bool emptyAfterLoud : {false, true})
    {
        const auto exporter = makeExporter();
        exporter->activate();
        if (emptyAfterLoud)
        {
            runBlock(*exporter, 64, 0.9f, 16.0f);
            // Proves that the loud block left a reduction on the meter; otherwise the zero
            // expected after the empty block would show nothing.
            ASSERT_GT(exporter->getParameterValue(kParamPeakGr), 0.0f);
        }
        runBlock(*exporter, emptyAfterLoud ? 0 : 128);
        EXPECT_EQ(exporter->getParameterValue(kParamInPeak), kSilentBlockDb);
        EXPECT_EQ(exporter->getParameterValue(kParamOutPeak), kSilentBlockDb);
        EXPECT_EQ(exporter->getParameterValue(kParamPeakGr), 0.0f);
        EXPECT_EQ(exporter->getParameterValue(kParamLowGr), 0.0f);
    }
    // Neighbouring floats near 90 are about 7.6e-6 apart, so the tolerance is little more than one
    // step. The next check makes sure the floor did not round to the constructor's -90.
    EXPECT_NEAR(kSilentBlockDb, -89.99999f, 1e-5f);
    EXPECT_GT(kSilentBlockDb, -90.0f);
}

TEST(Meters, ReductionsArePublishedWithoutALimit)
{
    const auto exporter = makeExporter();
    // Both gains are set before activate so that they apply in full from the first frame. A glide
    // could leave the reduction smaller at the peak in the middle of the block.
    exporter->setParameterValue(kParamInput, 18.0f);
    exporter->setParameterValue(kParamOutput, 6.0f);
    exporter->activate();
    runBlock(*exporter, 256, 0.0f, 16.0f);
    const float peakGr = exporter->getParameterValue(kParamPeakGr);
    EXPECT_GT(peakGr, 40.0f) << "above the declared maximum of 30, stored as it is";
    // Exact equality with the engine's own figure shows that nothing was clamped or rescaled on
    // the way to the parameter.
    EXPECT_EQ(peakGr, pluginOf(*exporter).getEngine().meterPeakGr);
    // However large the reduction, the output peak has to stay at about -6 dB or lower; the last
    // digits leave room for float rounding.
    EXPECT_LE(exporter->getParameterValue(kParamOutPeak), -5.99999f);
}

} // namespace
