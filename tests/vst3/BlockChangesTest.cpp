// Parameter changes around a block, a host program change in the component's queue, and
// the meters reported back as output parameter changes.
#include "tests/vst3/PluginFixture.hpp"

#include <cmath>

namespace quorvel::vst3test {
namespace {

constexpr uint32_t kInPeakId = 13;
constexpr uint32_t kOutPeakId = 14;

class BlockChanges : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        setupProcessing(48000.0, 512);
        activate();
    }

    // The value of a control as the component holds it, seen through the saved state.
    double heldValue(uint32_t id)
    {
        EXPECT_EQ(loadControllerState(saveComponentState()), V3_OK);
        return controllerValue(id);
    }
    double heldProgram() { return heldValue(2); }

    static StereoBlock sine(int32_t frames, float amplitude)
    {
        StereoBlock block(frames);
        for (int32_t i = 0; i < frames; ++i)
            block.inLeft[i] = block.inRight[i] = amplitude * std::sin(2.0f * 3.14159265f * 1000.0f * i / 48000.0f);
        return block;
    }
};

TEST_F(BlockChanges, ReportsTheMetersAfterABlockOnlyWhenTheyMove)
{
    ParameterChanges output;
    StereoBlock silence(256);
    ASSERT_EQ(process(silence, nullptr, &output), V3_OK);
    // A silent block reads -89.99999 dB, just above the floor, and no reduction.
    for (uint32_t id = 13; id <= 16; ++id)
        ASSERT_EQ(output.pointsOf(id).size(), 1u) << id;
    const float silentLevel = 20.0f * std::log10(3.16228e-5f);  // -89.99999 in float
    EXPECT_DOUBLE_EQ(output.pointsOf(kInPeakId)[0].value, (static_cast<double>(silentLevel) + 90.0) / 102.0);
    EXPECT_GT(output.pointsOf(kInPeakId)[0].value, 0.0);
    EXPECT_EQ(output.pointsOf(15)[0].value, 0.0);
    EXPECT_EQ(output.pointsOf(16)[0].value, 0.0);
    EXPECT_EQ(output.pointsOf(kInPeakId)[0].offset, 0);

    // The same reading again is not reported.
    output.clear();
    StereoBlock moreSilence(256);
    ASSERT_EQ(process(moreSilence, nullptr, &output), V3_OK);
    EXPECT_EQ(output.queueCount(), 0u);

    // A full-scale block: 0 dBFS in.
    output.clear();
    StereoBlock full(256, 1.0f);
    ASSERT_EQ(process(full, nullptr, &output), V3_OK);
    ASSERT_EQ(output.pointsOf(kInPeakId).size(), 1u);
    EXPECT_NEAR(output.pointsOf(kInPeakId)[0].value, 90.0 / 102.0, 1e-7);
    ASSERT_EQ(output.pointsOf(kOutPeakId).size(), 1u);
    // The peak control keeps the output at or below -6 dBFS.
    EXPECT_LE(output.pointsOf(kOutPeakId)[0].value, 84.0 / 102.0 + 1e-6);

    output.clear();
    StereoBlock againFull(256, 1.0f);
    ASSERT_EQ(process(againFull, nullptr, &output), V3_OK);
    EXPECT_TRUE(output.pointsOf(kInPeakId).empty());

    // Far above full scale: the meter is limited to its declared range.
    output.clear();
    StereoBlock loud(256, 8.0f);
    ASSERT_EQ(process(loud, nullptr, &output), V3_OK);
    ASSERT_EQ(output.pointsOf(kInPeakId).size(), 1u);
    EXPECT_EQ(output.pointsOf(kInPeakId)[0].value, 1.0);
    for (uint32_t id = 13; id <= 16; ++id)
        for (const ParamPoint& point : output.pointsOf(id))
            EXPECT_TRUE(point.value >= 0.0 && point.value <= 1.0) << id;

    // Half scale is -6.02 dB: a change far above the reporting threshold.
    output.clear();
    StereoBlock half(256, 0.5f);
    ASSERT_EQ(process(half, nullptr, &output), V3_OK);
    ASSERT_EQ(output.pointsOf(kInPeakId).size(), 1u);
    EXPECT_NEAR(output.pointsOf(kInPeakId)[0].value, (90.0 - 6.0206) / 102.0, 1e-5);
}

TEST_F(BlockChanges, ReportsEveryMeterAgainAfterReactivation)
{
    ParameterChanges output;
    StereoBlock silence(128);
    ASSERT_EQ(process(silence, nullptr, &output), V3_OK);
    deactivate();
    activate();
    output.clear();
    StereoBlock again(128);
    ASSERT_EQ(process(again, nullptr, &output), V3_OK);
    EXPECT_EQ(output.queueCount(), 4u);
}

TEST_F(BlockChanges, AppliesTheFirstPointBeforeTheBlockAndTheLastAfterIt)
{
    // Input gain +18 dB during the block, then -18 dB: the block is loud, and the component
    // keeps -18 for the next one.
    ParameterChanges upThenDown, output;
    upThenDown.add(3, 0, 1.0);
    upThenDown.add(3, 200, 0.0);
    StereoBlock first = sine(512, 0.02f);
    ASSERT_EQ(process(first, &upThenDown, &output), V3_OK);
    const double loudPeak = output.pointsOf(kOutPeakId).at(0).value;
    EXPECT_EQ(heldValue(3), 0.0);

    TearDown();
    SetUp();
    ParameterChanges downThenUp;
    output.clear();
    downThenUp.add(3, 0, 0.0);
    downThenUp.add(3, 200, 1.0);
    StereoBlock second = sine(512, 0.02f);
    ASSERT_EQ(process(second, &downThenUp, &output), V3_OK);
    const double quietPeak = output.pointsOf(kOutPeakId).at(0).value;
    EXPECT_EQ(heldValue(3), 1.0);

    // The two blocks differ by far more than the engine's glide could hide.
    EXPECT_GT(loudPeak, quietPeak + 6.0 / 102.0);
}

TEST_F(BlockChanges, IgnoresChangesOfTheReportsAndMeters)
{
    ParameterChanges changes;
    changes.add(0, 0, 0.5);
    changes.add(1, 0, 0.5);
    changes.add(kInPeakId, 0, 1.0);
    changes.add(99, 0, 1.0);
    StereoBlock block(64);
    ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    const std::vector<uint8_t> state = saveComponentState();
    TearDown();
    SetUp();
    EXPECT_EQ(state, saveComponentState());
}

TEST_F(BlockChanges, LoadsAProgramFromTheQueueOnlyWhenItDiffers)
{
    ParameterChanges changes;
    changes.add(2, 0, 0.25);  // "02 - Graves y 808"
    StereoBlock block(64);
    ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    EXPECT_EQ(heldProgram(), 0.25);
    EXPECT_NEAR(heldValue(4), 0.55, 1e-7);  // improve 55
    EXPECT_NEAR(heldValue(5), 0.65, 1e-7);  // low 65

    // A later edit survives the same program sent again.
    changes.clear();
    changes.add(4, 0, 0.1);
    ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    changes.clear();
    changes.add(2, 0, 0.26);  // still program 1
    ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    EXPECT_NEAR(heldValue(4), 0.1, 1e-7);

    // Another program loads, and a control change in the same block wins over it.
    changes.clear();
    changes.add(2, 0, 1.0);   // "05 - Referencia original": bypass on
    changes.add(10, 0, 0.5);  // mix 50
    ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    EXPECT_EQ(heldProgram(), 1.0);
    EXPECT_EQ(heldValue(12), 1.0);
    EXPECT_EQ(heldValue(4), 0.0);
    EXPECT_NEAR(heldValue(10), 0.5, 1e-7);

    // The saved block carries the component's program number.
    const std::vector<uint8_t> state = saveComponentState();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.data()) + 16), "4");
}

TEST_F(BlockChanges, ReportsTheValuesOfAProgramItLoadsAsOutputChanges)
{
    ParameterChanges input, output;
    input.add(2, 0, 0.25);  // "02 - Graves y 808"
    StereoBlock block(64);
    ASSERT_EQ(process(block, &input, &output), V3_OK);
    const double expected[10] = {0.5, 0.55, 0.65, 0.2, 0.3, 0.0, 0.2, 1.0, 0.8, 0.0};
    for (uint32_t id = 3; id <= 12; ++id)
    {
        const std::vector<ParamPoint> points = output.pointsOf(id);
        ASSERT_EQ(points.size(), 1u) << id;
        EXPECT_EQ(points[0].offset, 0);
        EXPECT_NEAR(points[0].value, expected[id - 3], 1e-7) << id;
    }

    // The same program sent again reports nothing; neither does a flush without output list.
    input.clear();
    output.clear();
    input.add(2, 0, 0.25);
    ASSERT_EQ(process(block, &input, &output), V3_OK);
    for (uint32_t id = 3; id <= 12; ++id)
        EXPECT_TRUE(output.pointsOf(id).empty()) << id;
    input.clear();
    input.add(2, 0, 0.5);
    StereoBlock flush(0);
    EXPECT_EQ(process(flush, &input, nullptr), V3_OK);
    EXPECT_EQ(heldProgram(), 0.5);
}

} // namespace
} // namespace quorvel::vst3test
