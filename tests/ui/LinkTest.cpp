// What the editor does with the values the host side delivers: programs shown from the
// editor's own table, values held within their ranges, non-finite values and unknown indices
// ignored; and the size rules the host reads from the editor.
#include "EditorHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace quorvel::test;

constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kText = {231, 233, 237};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr Rgb kBypassedButton = {83, 49, 44};
constexpr Rgb kActiveButton = {37, 47, 39};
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
