// The editor's minimum size follows the scale factor; unusable factors fall back to sane ones
// instead of producing NaN or enormous sizes.
#include "EditorLayout.hpp"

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

} // namespace
