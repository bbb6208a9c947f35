// Real pointer events from the X test extension, checked against the edits that reach the
// host: drags, hit areas, the program bar, the bypass button, the middle-button reset, the
// wheel, the help line, and gestures that never nest or stay open. The window is 960 x 640,
// so a pixel is one logical unit, except where a test says otherwise.
#include "tests/ui/EditorHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>

namespace quorvel::test {

std::ostream& operator<<(std::ostream& out, const Edit& edit)
{
    switch (edit.kind)
    {
    case EditKind::Begin: return out << "begin(" << edit.param << ")";
    case EditKind::End: return out << "end(" << edit.param << ")";
    case EditKind::Value: return out << "value(" << edit.param << ", " << edit.value << ")";
    }
    return out;
}

} // namespace quorvel::test

namespace {

using namespace quorvel::test;
using Edits = std::vector<Edit>;

constexpr float kProgramValues[5][10] = {
    {0, 45, 35, 25, 35, 0, 15, 100, 0, 0},
    {0, 55, 65, 20, 30, 0, 20, 100, 0, 0},
    {0, 50, 25, 55, 25, 0, 15, 100, 0, 0},
    {0, 20, 15, 10, 15, 0, 0, 100, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 100, 0, 1},
};

// Every value is sent inside an open gesture of its own parameter, and no gesture is opened
// twice or closed without being open.
::testing::AssertionResult gesturesBalanced(const Edits& edits)
{
    std::map<uint32_t, bool> open;
    for (size_t i = 0; i < edits.size(); ++i)
    {
        const Edit& e = edits[i];
        bool& isOpen = open[e.param];
        if ((e.kind == EditKind::Begin) == isOpen && e.kind != EditKind::Value)
            return ::testing::AssertionFailure() << "edit " << i << " " << e << " nests or closes nothing";
        if (e.kind == EditKind::Value && !isOpen)
            return ::testing::AssertionFailure() << "edit " << i << " " << e << " is outside a gesture";
        if (!std::isfinite(e.value))
            return ::testing::AssertionFailure() << "edit " << i << " " << e << " is not finite";
        if (e.kind != EditKind::Value)
            isOpen = e.kind == EditKind::Begin;
    }
    for (const auto& [param, isOpen] : open)
        if (isOpen)
            return ::testing::AssertionFailure() << "gesture of " << param << " left open";
    return ::testing::AssertionSuccess();
}

Edits single(uint32_t param, float v)
{
    return {begin(param), value(param, v), end(param)};
}

class EditorPointer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fHost = std::make_unique<EditorHost>(960, 640);
        ASSERT_EQ(fHost->width(), 960u);
        ASSERT_EQ(fHost->height(), 640u);
        fHost->pointerTo(940, 630);
        fHost->edits.clear();
    }

    // Drags from one point to another in a few motions and releases there.
    void drag(float x, float fromY, float toY, unsigned button = kLeftButton)
    {
        fHost->pointerTo(x, fromY);
        fHost->press(button);
        for (int step = 1; step <= 3; ++step)
            fHost->pointerTo(x, fromY + (toY - fromY) * static_cast<float>(step) / 3.0f);
        fHost->release(button);
    }

    Edits& edits() { return fHost->edits; }

    std::unique_ptr<EditorHost> fHost;
};

TEST_F(EditorPointer, DragOfImproveEighteenUnitsUpGivesFiftyFive)
{
    drag(250, 291, 273);
    ASSERT_GE(edits().size(), 3u);
    EXPECT_EQ(edits().front(), begin(1));
    EXPECT_EQ(edits()[edits().size() - 2], value(1, 55.0f));
    EXPECT_EQ(edits().back(), end(1));
    EXPECT_TRUE(gesturesBalanced(edits()));
    for (const Edit& e : edits())
        EXPECT_EQ(e.param, 1u);

    // Far beyond the range in both directions: held at the ends.
    edits().clear();
    drag(250, 291, 291 + 200);
    EXPECT_EQ(edits()[edits().size() - 2], value(1, 0.0f));
    edits().clear();
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerToPixel(250, -300);  // above the window
    fHost->release(kLeftButton);
    EXPECT_EQ(edits()[edits().size() - 2], value(1, 100.0f));
}

TEST_F(EditorPointer, DragMapsPixelsToTheCanvasInALargerWindow)
{
    fHost->resize(1200, 800);
    fHost->edits.clear();
    // 45 pixels at 1.25 pixels per unit are 36 units: a fifth of the 180-unit span.
    fHost->pointerToPixel(312, 360);
    fHost->press(kLeftButton);
    fHost->pointerToPixel(312, 340);
    fHost->pointerToPixel(312, 315);
    fHost->release(kLeftButton);
    ASSERT_GE(edits().size(), 3u);
    EXPECT_EQ(edits()[edits().size() - 2], value(1, 65.0f));
    EXPECT_TRUE(gesturesBalanced(edits()));
}

struct HitCase
{
    float x;
    float y;
    const char* what;
    Edits expected;  // after a click of the left button
};

TEST_F(EditorPointer, HitAreasEndExactlyWhereTheyAreDrawn)
{
    const HitCase cases[] = {
        {250, 205, "main knob, 86 units from its centre", {begin(1), end(1)}},
        {250, 204, "main knob, on the 87-unit hit circle", {}},
        {455, 235, "low knob, 37 units left of its centre", {begin(2), end(2)}},
        {444, 235, "low knob, 48 units left", {}},
        {170, 544, "input knob, 37 units below", {begin(0), end(0)}},
        {170, 545, "input knob, 38 units below", {}},
        {713, 150, "right of the program bar", {}},
        {46, 150, "left of the program bar", {}},
        {720, 150, "between bar and bypass button", {}},
        {735, 150, "left edge of the bypass button", single(9, 1.0f)},
        {911, 165, "bottom right corner of the bypass button", single(9, 0.0f)},
        {912, 150, "right of the bypass button", {}},
        {600, 600, "help line", {}},
    };
    for (const HitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        edits().clear();
        fHost->pointerTo(c.x, c.y);
        fHost->click(kLeftButton);
        EXPECT_EQ(edits(), c.expected);
    }
}

TEST_F(EditorPointer, ProgramBarCyclesFiveProgramsWithTenBracketedEditsEach)
{
    fHost->pointerTo(47, 133);  // the bar's top left corner counts
    for (int click = 1; click <= 5; ++click)
    {
        SCOPED_TRACE(click);
        const int program = click % 5;
        edits().clear();
        fHost->click(kLeftButton);
        Edits expected;
        for (uint32_t p = 0; p < 10; ++p)
            for (const Edit& e : single(p, kProgramValues[program][p]))
                expected.push_back(e);
        EXPECT_EQ(edits(), expected);

        // Program 4 switches bypass on: the button shows it.
        fHost->grab();
        const Rgb button = fHost->pixel(745, 140);
        if (program == 4)
            EXPECT_LE(colourDistance(button, {83, 49, 44}), 3);
        else
            EXPECT_LE(colourDistance(button, {37, 47, 39}), 3);
        fHost->pointerTo(click % 2 == 0 ? 47 : 712, click % 2 == 0 ? 133 : 165);
    }
}

TEST_F(EditorPointer, BypassButtonToggles)
{
    fHost->pointerTo(823, 149);
    fHost->click(kLeftButton);
    fHost->click(kLeftButton);
    Edits expected = single(9, 1.0f);
    for (const Edit& e : single(9, 0.0f))
        expected.push_back(e);
    EXPECT_EQ(edits(), expected);

    // A delivered 0.6 counts as bypassed, so the next click processes again.
    fHost->deliverParameter(9, 0.6f);
    edits().clear();
    fHost->click(kLeftButton);
    EXPECT_EQ(edits(), single(9, 0.0f));
}

TEST_F(EditorPointer, MiddleButtonResetsToTheDefaultAndTheRightButtonDoesNothing)
{
    fHost->deliverParameter(8, -10.0f);
    fHost->deliverParameter(7, 40.0f);
    fHost->pointerTo(790, 507);
    fHost->click(kRightButton);
    EXPECT_EQ(edits(), Edits{});
    fHost->click(kMiddleButton);
    EXPECT_EQ(edits(), single(8, 0.0f));

    edits().clear();
    fHost->pointerTo(788, 375);
    fHost->click(kMiddleButton);
    EXPECT_EQ(edits(), single(7, 100.0f));

    edits().clear();
    fHost->pointerTo(823, 149);  // no knob on the bypass button
    fHost->click(kMiddleButton);
    EXPECT_EQ(edits(), Edits{});
}

TEST_F(EditorPointer, OneWheelNotchMovesAHundredthOfTheRange)
{
    fHost->deliverParameter(0, 0.0f);
    fHost->pointerTo(170, 507);
    fHost->click(kWheelUp);
    EXPECT_EQ(edits(), single(0, 36.0f * 1.0f * 0.01f + 0.0f));

    edits().clear();
    fHost->pointerTo(788, 375);  // mix at its maximum: still sent, still 100
    fHost->click(kWheelUp);
    fHost->click(kWheelDown);
    Edits expected = single(7, 100.0f);
    for (const Edit& e : single(7, 99.0f))
        expected.push_back(e);
    EXPECT_EQ(edits(), expected);

    edits().clear();
    fHost->pointerTo(600, 600);
    fHost->click(kWheelUp);
    EXPECT_EQ(edits(), Edits{});
}

TEST_F(EditorPointer, GesturesStayBalancedAroundADrag)
{
    // A wheel step and a reset on the dragged knob join the drag's gesture; the release of
    // any button ends the drag. Drag values always count from the press.
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerTo(250, 282);
    fHost->click(kWheelUp);
    fHost->pointerTo(250, 273);
    fHost->press(kMiddleButton);
    fHost->pointerTo(250, 264);
    fHost->release(kMiddleButton);
    fHost->pointerTo(250, 255);
    fHost->release(kLeftButton);
    EXPECT_EQ(edits(), (Edits{begin(1), value(1, 50.0f), value(1, 100.0f * 1.0f * 0.01f + 50.0f), value(1, 55.0f),
                              value(1, 45.0f), value(1, 60.0f), end(1)}));

    // Another knob's wheel step during a drag is its own gesture.
    edits().clear();
    fHost->pointerTo(250, 291);
    fHost->press(kLeftButton);
    fHost->pointerTo(492, 235);
    fHost->click(kWheelUp);
    fHost->release(kLeftButton);
    EXPECT_TRUE(gesturesBalanced(edits()));
    ASSERT_GE(edits().size(), 6u);
    const Edits tail(edits().end() - 4, edits().end());
    EXPECT_EQ(tail, (Edits{begin(2), value(2, 36.0f), end(2), end(1)}));

    // Closing the editor in the middle of a drag ends the gesture.
    edits().clear();
    fHost->pointerTo(640, 235);
    fHost->press(kLeftButton);
    fHost->pointerTo(640, 220);
    fHost->closeEditor();
    EXPECT_TRUE(gesturesBalanced(edits()));
    ASSERT_FALSE(edits().empty());
    EXPECT_EQ(edits().back(), end(3));
}

TEST_F(EditorPointer, NonFiniteDeliveriesNeverReachAnEdit)
{
    fHost->deliverParameter(1, std::nanf(""));
    fHost->deliverParameter(1, INFINITY);
    fHost->deliverParameter(0, 25.0f);  // out of range, as a restored state may carry
    drag(250, 291, 273);
    EXPECT_EQ(edits()[edits().size() - 2], value(1, 55.0f));

    edits().clear();
    fHost->pointerTo(170, 507);
    fHost->click(kWheelDown);
    EXPECT_EQ(edits(), single(0, 36.0f * -1.0f * 0.01f + 18.0f));
}

TEST_F(EditorPointer, HelpLineFollowsTheHoveredKnobAndHoldsDuringADrag)
{
    const auto helpLine = [this] {
        fHost->grab();
        return fHost->region(48, 596, 700, 610);
    };
    const auto same = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (colourDistance(a[i], b[i]) > 2)
                return false;
        return a.size() == b.size();
    };

    const std::vector<Rgb> general = helpLine();
    fHost->pointerTo(640, 235);
    const std::vector<Rgb> punch = helpLine();
    EXPECT_FALSE(same(punch, general));
    fHost->pointerTo(600, 170);
    EXPECT_TRUE(same(helpLine(), general));
    fHost->pointerTo(170, 507);  // the input knob has no line of its own
    EXPECT_TRUE(same(helpLine(), general));
    fHost->pointerTo(788, 375);
    const std::vector<Rgb> mix = helpLine();
    EXPECT_FALSE(same(mix, general));
    EXPECT_FALSE(same(mix, punch));

    // Dragging mix across the punch knob keeps the mix line.
    fHost->press(kLeftButton);
    fHost->pointerTo(700, 300);
    fHost->pointerTo(640, 235);
    EXPECT_TRUE(same(helpLine(), mix));
    fHost->release(kLeftButton);
    EXPECT_TRUE(same(helpLine(), mix));
    fHost->pointerTo(641, 235);
    EXPECT_TRUE(same(helpLine(), punch));
}

} // namespace
