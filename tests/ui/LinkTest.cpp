// What the editor does with the values the host side delivers: programs shown from the
// editor's own table, values held within their ranges, non-finite values and unknown indices
// ignored; and the size rules the host reads from the editor.
#include "tests/ui/EditorHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using namespace quorvel::test;

constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kText = {231, 233, 237};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr Rgb kBypassedButton = {83, 49, 44};
constexpr Rgb kActiveButton = {37, 47, 39};
constexpr Rgb kMeterTrack = {36, 42, 47};
constexpr Rgb kMeterHot = {243, 128, 102};
// The level meters' bars: input from x 260, output from x 490, 190 wide; 13 units below
// their labels and 5 high.
constexpr float kLevelBar = 487 + 13 + 2.5f;
constexpr float kArcStart = 2.3561945f;
constexpr float kArcEnd = 7.0685835f;

struct Point
{
    float x;
    float y;
};
Point onRing(float cx, float cy, float r, float angle)
{
    return {cx + r * std::cos(angle), cy + r * std::sin(angle)};
}

Rgb mainKnobArcAt(EditorHost& host, float fraction)
{
    const Point p = onRing(250, 291, 75, kArcStart + fraction * (kArcEnd - kArcStart));
    return host.pixel(p.x, p.y);
}

TEST(EditorLink, ProgramsComeFromTheEditorsOwnTable)
{
    EditorHost host(960, 640);
    host.deliverParameter(10, -3.0f);
    host.deliverProgram(4);  // every amount 0, bypass on, meters kept
    host.grab();
    EXPECT_LE(colourDistance(host.pixel(745, 140), kBypassedButton), 3);
    EXPECT_LE(colourDistance(mainKnobArcAt(host, 0.1f), kKnobTrack), 12);
    EXPECT_LE(colourDistance(host.pixel(400, 502.5f), kAccent), 3) << "the input meter lost its reading";

    host.deliverProgram(5);  // no such program: nothing changes
    host.deliverParameter(14, 1.0f);
    host.grab();
    EXPECT_LE(colourDistance(host.pixel(745, 140), kBypassedButton), 3);

    // Program 1 holds improve at 55: a drag counts from there.
    host.deliverProgram(1);
    host.grab();
    EXPECT_LE(colourDistance(host.pixel(745, 140), kActiveButton), 3);
    host.pointerTo(250, 291);
    host.edits.clear();
    host.press(kLeftButton);
    host.pointerTo(250, 273);
    host.release(kLeftButton);
    ASSERT_GE(host.edits.size(), 3u);
    EXPECT_EQ(host.edits[host.edits.size() - 2], value(1, 65.0f));
}

TEST(EditorLink, DeliveredValuesAreHeldInRangeAndNonFiniteOnesIgnored)
{
    EditorHost host(960, 640);
    // Beyond the end of the input knob's track: only an unlimited value would draw there.
    const Point pastTrackEnd = onRing(170, 507, 26, kArcEnd + 0.35f);
    host.deliverParameter(0, 25.0f);
    host.grab();
    EXPECT_GT(colourDistance(host.pixel(pastTrackEnd.x, pastTrackEnd.y), kText), 60);
    EXPECT_LE(colourDistance(host.pixel(onRing(170, 507, 26, kArcEnd - 0.2f).x,
                                        onRing(170, 507, 26, kArcEnd - 0.2f).y), kText), 40);

    host.deliverParameter(1, std::numeric_limits<float>::quiet_NaN());
    host.deliverParameter(1, -std::numeric_limits<float>::infinity());
    host.grab();
    EXPECT_LE(colourDistance(mainKnobArcAt(host, 0.4f), kAccent), 12) << "improve no longer shows 45";
    EXPECT_LE(colourDistance(mainKnobArcAt(host, 0.5f), kKnobTrack), 12);
}

// What a level meter's bar shows 140 units in (74 % of it: -15.8 dB and above fill there).
enum class Bar
{
    Empty,   // the floor
    Accent,  // a reading below the hot threshold
    Hot,     // a reading above it
};

std::ostream& operator<<(std::ostream& out, const Bar bar)
{
    return out << (bar == Bar::Empty ? "empty" : bar == Bar::Accent ? "accent" : bar == Bar::Hot ? "hot" : "neither");
}

Bar levelBarAt(EditorHost& host, float barStart)
{
    const Rgb pixel = host.pixel(barStart + 140.0f, kLevelBar);
    if (colourDistance(pixel, kMeterTrack) <= 3)
        return Bar::Empty;
    if (colourDistance(pixel, kMeterHot) <= 3)
        return Bar::Hot;
    return colourDistance(pixel, kAccent) <= 3 ? Bar::Accent : static_cast<Bar>(-1);
}

struct OpeningCase
{
    const char* what;
    std::vector<EditorHost::Delivery> whileOpening;
    std::vector<EditorHost::Delivery> afterTick;
    Bar input;
    Bar output;
};

// Qtractor hands a just-opened editor the 0 it filled its output ports with, also while the
// plug-in does not run, and afterwards only changes: a level meter at exactly 0 dB while the
// editor opens is no reading and shows the floor. Any other reading at opening, and 0 dB
// once the editor has ticked, show as delivered.
TEST(EditorLink, ALevelMeterAtZeroWhileTheEditorOpensShowsTheFloor)
{
    const OpeningCase cases[] = {
        {"0 dB from a host's unwritten ports", {{10, 0.0f}, {11, 0.0f}, {12, 0.0f}, {13, 0.0f}}, {}, Bar::Empty,
         Bar::Empty},
        {"readings of a block at opening", {{10, -0.4f}, {11, -3.0f}}, {}, Bar::Hot, Bar::Accent},
        {"a real 0 dB after the first tick", {{10, 0.0f}, {11, 0.0f}}, {{10, 0.0f}}, Bar::Hot, Bar::Empty},
        {"silence at opening, then a reading", {{10, -89.99999f}}, {{10, -6.0f}, {11, -1.0f}}, Bar::Accent,
         Bar::Accent},
    };
    for (const OpeningCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorHost host(960, 640, 1.0, c.whileOpening);
        host.grab();
        for (const EditorHost::Delivery& delivery : c.afterTick)
            host.deliverParameter(delivery.index, delivery.value);
        host.grab();
        EXPECT_EQ(levelBarAt(host, 260.0f), c.input) << "input meter";
        EXPECT_EQ(levelBarAt(host, 490.0f), c.output) << "output meter";
    }
}

struct ScaleCase
{
    double hostScale;           // 0: the host gives none
    const char* environment;    // DPF_SCALE_FACTOR, or null
    uint32_t openedWidth;
    uint32_t openedHeight;
    uint32_t minimumWidth;
    uint32_t minimumHeight;
};

TEST(EditorLink, SizeRulesFollowTheScaleFactor)
{
    const ScaleCase cases[] = {
        {1.0, nullptr, 780, 520, 600, 400},
        {2.0, nullptr, 1560, 1040, 1200, 800},
        {1.5, "2", 1170, 780, 900, 600},  // the host's factor wins
        {0.0, "2", 1560, 1040, 1200, 800},
        {0.0, "0.5", 780, 520, 600, 400},  // below 1 counts as 1
    };
    for (const ScaleCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "host " << c.hostScale << ", DPF_SCALE_FACTOR "
                                        << (c.environment != nullptr ? c.environment : "unset"));
        if (c.environment != nullptr)
            setenv("DPF_SCALE_FACTOR", c.environment, 1);
        else
            unsetenv("DPF_SCALE_FACTOR");
        EditorHost host(c.openedWidth, c.openedHeight, c.hostScale);
        unsetenv("DPF_SCALE_FACTOR");
        EXPECT_EQ(host.openedWidth(), c.openedWidth);
        EXPECT_EQ(host.openedHeight(), c.openedHeight);
        uint32_t width = 0;
        uint32_t height = 0;
        bool keepAspect = false;
        host.geometryConstraints(width, height, keepAspect);
        EXPECT_EQ(width, c.minimumWidth);
        EXPECT_EQ(height, c.minimumHeight);
        EXPECT_TRUE(keepAspect);
    }
}

} // namespace
