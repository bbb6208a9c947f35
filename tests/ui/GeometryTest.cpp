// The editor's minimum size follows the scale factor; unusable factors fall back to sane ones
// instead of producing NaN or enormous sizes. Pointer positions map onto the logical canvas,
// and a window without area maps nothing.
#include "ui/EditorLayout.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct SizeCase
{
    double scale;
    uint32_t width;
    uint32_t height;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

const SizeCase kSizeCases[] = {
    {1.0, 600, 400},
    {1.5, 900, 600},
    {2.0, 1200, 800},
    {1.25, 750, 500},
    {1.333, 799, 533},  // truncated, not rounded
    {std::numeric_limits<double>::quiet_NaN(), 600, 400},
    {kInf, 600, 400},
    {-kInf, 600, 400},
    {0.0, 300, 200},
    {100.0, 2400, 1600},
};

TEST(EditorGeometry, MinimumSizeFollowsTheScaleFactor)
{
    for (const SizeCase& c : kSizeCases)
    {
        SCOPED_TRACE(c.scale);
        const quorvel::ui::PixelSize size = quorvel::ui::minimumSizeFor(c.scale);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

struct MappingCase
{
    double x;
    double y;
    uint32_t width;
    uint32_t height;
    bool mapped;
    float canvasX;
    float canvasY;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const MappingCase kMappingCases[] = {
    {390.0, 260.0, 780, 520, true, 480.0f, 320.0f},
    {1200.0, 800.0, 1200, 800, true, 960.0f, 640.0f},
    {-12.5, 900.0, 960, 640, true, -12.5f, 900.0f},  // outside the window: used as mapped
    {225.0, 0.0, 900, 520, true, 240.0f, 0.0f},      // not 3:2: each axis on its own
    {10.0, 10.0, 0, 520, false, 0.0f, 0.0f},
    {10.0, 10.0, 780, 0, false, 0.0f, 0.0f},
    {kNaN, 10.0, 780, 520, false, 0.0f, 0.0f},
    {10.0, kInf, 780, 520, false, 0.0f, 0.0f},
};

TEST(EditorGeometry, PointerPositionsMapOntoTheCanvas)
{
    for (const MappingCase& c : kMappingCases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " in " << c.width << "x" << c.height);
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_EQ(quorvel::ui::pixelsToCanvas(c.x, c.y, c.width, c.height, x, y), c.mapped);
        if (c.mapped)
        {
            EXPECT_EQ(x, c.canvasX);
            EXPECT_EQ(y, c.canvasY);
        }
    }
}

} // namespace
