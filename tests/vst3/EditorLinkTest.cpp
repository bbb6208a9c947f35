// The editor link's deliveries without a host or a window: what one tick hands the editor,
// and which host values are news for it; and the sizes the view accepts.
#include "kit/EditorLink.hpp"
#include "ui/ViewSize.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::vst3 {
namespace {

// The deliveries read these fields through the interface, so a test sets what the editor will be
// told by assigning them. After opening, each assignment is paired with a note on the record.
struct Values final : kit::LinkValues
{
    uint32_t program = 0;
    float values[kParamCount] = {};
    uint32_t currentProgram() const noexcept override { return program; }
    float plainValue(uint32_t index) const noexcept override { return values[index]; }
};

// Both kinds of call go into one list, so a test can check the order between a program and its
// values. std::to_string writes a float with six decimals, so 70 is recorded as "70.000000".
struct Recorder final : kit::EditorSink
{
    std::vector<std::string> calls;
    void programLoaded(uint32_t program) override { calls.push_back("program " + std::to_string(program)); }
    void parameterChanged(uint32_t index, float value) override
    {
        calls.push_back(std::to_string(index) + "=" + std::to_string(value));
    }
    // Moving the vector out leaves it empty, so each take holds only the calls since the last one.
    std::vector<std::string> take() { return std::move(calls); }
};

class Link : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each value equals its own index, so a value delivered under the wrong index shows in the
        // text.
        for (uint32_t i = 0; i < kParamCount; ++i)
            fValues.values[i] = static_cast<float>(i);
        fValues.program = 2;
    }
    // Returns everything recorded since the last take, so a test that opens first must take the
    // opening delivery before it calls this.
    std::vector<std::string> tick()
    {
        fDeliveries.tick(fRecord, fValues, fSink);
        return fSink.take();
    }

    kit::EditorLinkRecord fRecord;
    Values fValues;
    Recorder fSink;
    kit::EditorDeliveries fDeliveries;
};

TEST_F(Link, OpeningDeliversTheProgramThenAllFourteenValuesInOrder)
{
    fRecord.noteParameter(3);  // changes before opening are part of the opening delivery
    fDeliveries.open(fRecord, fValues, fSink);
    std::vector<std::string> expected = {"program 2"};
    for (uint32_t i = 0; i < kParamCount; ++i)
        expected.push_back(std::to_string(i) + "=" + std::to_string(static_cast<float>(i)));
    EXPECT_EQ(fSink.take(), expected);
    // The early note for parameter 3 was used up by the opening and must not bring a second
    // delivery.
    EXPECT_TRUE(tick().empty());
}

TEST_F(Link, EachChangedParameterOncePerTickWithItsLatestValue)
{
    fDeliveries.open(fRecord, fValues, fSink);
    fSink.take();
    // A meter that changes every block, many blocks between two ticks.
    for (int block = 0; block < 50; ++block)
    {
        fValues.values[10] = -60.0f + static_cast<float>(block);
        fRecord.noteParameter(10);
    }
    fValues.values[1] = 70.0f;
    fRecord.noteParameter(1);
    // Parameter 1 was noted last but comes first: the order is by index, not by note. The 50 notes
    // for 10 give one call with the last block's value, -60 + 49 = -11.
    EXPECT_EQ(tick(), (std::vector<std::string>{"1=70.000000", "10=-11.000000"}));
    EXPECT_TRUE(tick().empty());
}

TEST_F(Link, ProgramComesBeforeTheValuesOfTheSameTick)
{
    fDeliveries.open(fRecord, fValues, fSink);
    fSink.take();
    // A restored state: its program number, then all ten controls.
    fValues.program = 3;
    fRecord.noteProgram();
    fRecord.noteAllControls();
    const std::vector<std::string> calls = tick();
    // One program call plus controls 0 to 9; the meters from index 10 up are not among them.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls.front(), "program 3");
    EXPECT_EQ(calls.back(), "9=9.000000");
    // A program chosen by the host: the number only.
    fRecord.noteProgram();
    // The number is still 3, yet it is delivered again: the note decides, not a comparison with
    // the last program sent.
    EXPECT_EQ(tick(), std::vector<std::string>{"program 3"});
}

TEST(HostValueNews, EchoesAreNotNewsAndTheBypassCountsAtItsMidpoint)
{
    struct Case
    {
        uint32_t index;
        double held;
        double next;
        bool news;
    };
    // For control 1 a difference of 5e-8 is an echo and 0.0002 is news. The bypass, index 9, is on
    // only above 0.5, so 0 to 0.5 stays off while 1 to 0.5 switches it off. For meter 10 even a
    // step of 1e-8 counts.
    const Case cases[] = {
        {1, 0.45, 0.45, false},     {1, 0.45, 0.45 + 5e-8, false}, {1, 0.45, 0.4502, true},
        {9, 0.0, 0.5, false},       {9, 0.0, 0.51, true},          {9, 1.0, 0.7, false},
        {9, 1.0, 0.5, true},        {10, 0.3, 0.3, false},         {10, 0.3, 0.30000001, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::hostValueIsNews(c.index, c.held, c.next), c.news) << c.index << ": " << c.held << " -> " << c.next;
}

TEST(ViewSizes, KeepTheProportionAndTheLimits)
{
    struct Case
    {
        ui::ViewSize asked;
        ui::ViewSize minimum;
        bool keepAspect;
        ui::ViewSize expected;
    };
    // With the proportion kept, the result is the largest 3:2 size inside the one asked, then held
    // to the limits: 1000 x 1000 gives 1000 x 667, and 2000 x 700 gives 700 * 1.5 = 1050 wide.
    // Without it each side is limited alone, so 5000 x 900 keeps its height.
    const Case cases[] = {
        {{1200, 800}, {600, 400}, true, {1200, 800}},  {{1000, 1000}, {600, 400}, true, {1000, 667}},
        {{2000, 700}, {600, 400}, true, {1050, 700}},  {{100, 100}, {600, 400}, true, {600, 400}},
        {{0, 0}, {1200, 800}, true, {1200, 800}},      {{900, 520}, {600, 400}, false, {900, 520}},
        {{700, 300}, {750, 500}, true, {750, 500}},
        // The largest size, whatever the minimum's scale: 3120 x 2080.
        {{20000, 13333}, {600, 400}, true, {3120, 2080}}, {{20000, 13333}, {600, 400}, false, {3120, 2080}},
        {{4000, 2000}, {600, 400}, true, {3000, 2000}},   {{5000, 900}, {600, 400}, false, {3120, 900}},
        {{3120, 5000}, {2400, 1600}, true, {3120, 2080}}, {{3121, 2081}, {600, 400}, true, {3120, 2080}},
    };
    for (const Case& c : cases)
    {
        const ui::ViewSize size = ui::constrainedViewSize(c.asked, c.minimum, c.keepAspect);
        EXPECT_EQ(size.width, c.expected.width) << c.asked.width << " x " << c.asked.height;
        EXPECT_EQ(size.height, c.expected.height) << c.asked.width << " x " << c.asked.height;
    }
}

} // namespace
} // namespace quorvel::vst3
