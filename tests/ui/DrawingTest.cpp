// The drawn window, read back pixel by pixel at logical positions of the layout, at the
// default size and at a larger one: the canvas must scale to fill the window.
#include "tests/ui/EditorHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using quorvel::test::EditorHost;
using quorvel::test::Rgb;

constexpr Rgb kBackground = {12, 15, 19};
constexpr Rgb kMainPanel = {18, 22, 27};
constexpr Rgb kBarFill = {28, 34, 40};
constexpr Rgb kActiveButton = {37, 47, 39};
constexpr Rgb kBypassedButton = {83, 49, 44};
constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr Rgb kMeterTrack = {36, 42, 47};
constexpr Rgb kMeterHot = {243, 128, 102};

// Solid fills come out exact; allow for the renderer's rounding.
constexpr int kSolid = 3;

::testing::AssertionResult isColour(const Rgb& actual, const Rgb& expected, int tolerance = kSolid)
{
    if (quorvel::test::colourDistance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is (" << actual.red << ", " << actual.green << ", "
                                         << actual.blue << "), expected (" << expected.red << ", "
                                         << expected.green << ", " << expected.blue << ")";
}

// Small text never reaches its full colour; its brightest pixel still shows its hue: the
// accent is green, the plain text colour a neutral light grey.
Rgb brightest(const std::vector<Rgb>& pixels)
{
    return *std::max_element(pixels.begin(), pixels.end(), [](const Rgb& a, const Rgb& b) {
        return a.red + a.green + a.blue < b.red + b.green + b.blue;
    });
}
bool looksAccent(const Rgb& p) { return p.green > 130 && p.green - p.blue > 35 && p.green - p.red > 20; }
bool looksPlainText(const Rgb& p) { return p.green > 130 && std::abs(p.green - p.blue) < 15 && std::abs(p.green - p.red) < 15; }

// A point on a knob's ring at an angle (radians, clockwise from +x as drawn).
struct Point
{
    float x;
    float y;
};
Point onRing(float cx, float cy, float r, float angle)
{
    return {cx + r * std::cos(angle), cy + r * std::sin(angle)};
}

class EditorDrawing : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>>
{
protected:
    void SetUp() override
    {
        fHost = std::make_unique<EditorHost>(GetParam().first, GetParam().second);
        ASSERT_EQ(fHost->width(), GetParam().first);
        ASSERT_EQ(fHost->height(), GetParam().second);
    }

    std::unique_ptr<EditorHost> fHost;
};

TEST_P(EditorDrawing, PanelsBarAndBypassButtonInBothStates)
{
    EditorHost& host = *fHost;
    host.grab();
    EXPECT_TRUE(isColour(host.pixel(5, 5), kBackground));
    EXPECT_TRUE(isColour(host.pixel(955, 320), kBackground));
    EXPECT_TRUE(isColour(host.pixel(30, 300), kMainPanel));
    EXPECT_TRUE(isColour(host.pixel(500, 140), kBarFill));
    EXPECT_TRUE(isColour(host.pixel(745, 140), kActiveButton));
    // "ACTIVO" in the accent colour, nothing in the plain text colour.
    const Rgb activeText = brightest(host.region(770, 143, 876, 155));
    EXPECT_TRUE(looksAccent(activeText)) << activeText.red << ", " << activeText.green << ", " << activeText.blue;

    host.deliverParameter(9, 1.0f);
    host.grab();
    EXPECT_TRUE(isColour(host.pixel(745, 140), kBypassedButton));
    const Rgb bypassText = brightest(host.region(770, 143, 876, 155));
    EXPECT_TRUE(looksPlainText(bypassText)) << bypassText.red << ", " << bypassText.green << ", " << bypassText.blue;

    // Exactly half-way still counts as processing.
    host.deliverParameter(9, 0.5f);
    host.grab();
    EXPECT_TRUE(isColour(host.pixel(745, 140), kActiveButton));
}

TEST_P(EditorDrawing, MainKnobArcFollowsImprove)
{
    EditorHost& host = *fHost;
    constexpr float kStart = 2.3561945f;
    constexpr float kSweep = 4.712389f;
    // At 45 % the accent arc reaches 3/4 pi + 0.45 of the sweep; the track continues beyond.
    const Point insideArc = onRing(250, 291, 75, kStart + 0.40f * kSweep);
    const Point pastArc = onRing(250, 291, 75, kStart + 0.50f * kSweep);
    const Point nearStart = onRing(250, 291, 75, kStart + 0.05f * kSweep);

    host.grab();
    EXPECT_TRUE(isColour(host.pixel(insideArc.x, insideArc.y), kAccent, 12));
    EXPECT_TRUE(isColour(host.pixel(nearStart.x, nearStart.y), kAccent, 12));
    EXPECT_TRUE(isColour(host.pixel(pastArc.x, pastArc.y), kKnobTrack, 12));

    host.deliverParameter(1, 0.0f);
    host.grab();
    EXPECT_TRUE(isColour(host.pixel(insideArc.x, insideArc.y), kKnobTrack, 12));
    EXPECT_TRUE(isColour(host.pixel(nearStart.x, nearStart.y), kKnobTrack, 12));
}

TEST_P(EditorDrawing, MetersShowSliverHotColourAndHalfReduction)
{
    EditorHost& host = *fHost;
    // Bars lie 13 units below the meter labels, 5 units high.
    constexpr float kLevelBar = 487 + 13 + 2.5f;
    constexpr float kReductionBar = 535 + 13 + 2.5f;

    host.grab();
    // -90 dB: a one-unit sliver at the start of the bar, track right after it.
    const Rgb sliver = host.pixel(260.2f, kLevelBar);
    EXPECT_GT(sliver.green, kMeterTrack.green + 100) << "no accent sliver at -90 dB";
    EXPECT_GT(sliver.green, sliver.red);
    EXPECT_TRUE(isColour(host.pixel(270, kLevelBar), kMeterTrack));
    EXPECT_TRUE(isColour(host.pixel(300, kReductionBar), kMeterTrack));

    host.deliverParameter(10, -0.4f);  // input peak just above the hot threshold
    host.deliverParameter(11, -0.5f);  // output peak exactly at it: still accent
    host.deliverParameter(12, 9.0f);   // half of the 18 dB scale
    host.grab();
    EXPECT_TRUE(isColour(host.pixel(440, kLevelBar), kMeterHot));
    EXPECT_TRUE(isColour(host.pixel(300, kLevelBar), kMeterHot));
    EXPECT_TRUE(isColour(host.pixel(670, kLevelBar), kAccent));
    EXPECT_TRUE(isColour(host.pixel(265, kReductionBar), kAccent));
    EXPECT_TRUE(isColour(host.pixel(350, kReductionBar), kAccent));
    EXPECT_TRUE(isColour(host.pixel(360, kReductionBar), kMeterTrack));
    EXPECT_TRUE(isColour(host.pixel(440, kReductionBar), kMeterTrack));
}

// The background is the darkest colour the editor draws, and it is filled only where the main
// panel leaves it showing. A pixel darker than it anywhere is the cleared window showing
// through: a gap between the background's pieces and the panel, at that size.
class EditorBackground : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>>
{
};

TEST_P(EditorBackground, NoPixelIsDarkerThanTheBackground)
{
    EditorHost host(GetParam().first, GetParam().second);
    host.grab();
    int darker = 0;
    for (const Rgb& p : host.region(0.0f, 0.0f, 959.9f, 639.9f))
        darker += p.red < kBackground.red || p.green < kBackground.green || p.blue < kBackground.blue;
    EXPECT_EQ(darker, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorBackground,
                         ::testing::Values(std::make_pair(600u, 400u), std::make_pair(780u, 520u),
                                           std::make_pair(1000u, 700u), std::make_pair(1200u, 800u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, EditorDrawing,
                         ::testing::Values(std::make_pair(780u, 520u), std::make_pair(1200u, 800u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
