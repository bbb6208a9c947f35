// The editor window's sizes and the scale factors it accepts: what the bindings' views need
// before and around the editor, with no kit header, so they read this and not the layout.
#pragma once

#include <cmath>
#include <cstdint>

namespace quorvel::ui {

// Hosts and environments can hand over any scale factor; outside this range the window
// would be unusable or its size would overflow, and NaN would poison every position.
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 4.0;

// The window the kit opens at a scale factor of 1, and the smallest one the host may make.
constexpr uint32_t kDefaultWidth = 780;
constexpr uint32_t kDefaultHeight = 520;
constexpr double kMinimumWidth = 600.0;
constexpr double kMinimumHeight = 400.0;

// The largest window, whatever the scale: the default at the largest scale factor, 3120 x
// 2080, which fills a 4K display's height nearly and shows every pixel of the canvas
// magnified. Beyond it the vector drawing shows nothing more, and the window's OpenGL
// surface only grows (20000 x 13333 would be about 1 GB).
constexpr uint32_t kMaximumWidth = static_cast<uint32_t>(kDefaultWidth * kLargestScale);
constexpr uint32_t kMaximumHeight = static_cast<uint32_t>(kDefaultHeight * kLargestScale);
static_assert(kMinimumWidth * kLargestScale <= kMaximumWidth && kMinimumHeight * kLargestScale <= kMaximumHeight,
              "the minimum at any scale stays within the maximum");
static_assert(kMaximumWidth * 2 == kMaximumHeight * 3, "the maximum has the editor's proportion");


inline double usableScaleFactor(double scale) noexcept
{
    if (!std::isfinite(scale))
        return 1.0;
    return scale < kSmallestScale ? kSmallestScale : (scale > kLargestScale ? kLargestScale : scale);
}

struct PixelSize
{
    uint32_t width;
    uint32_t height;
};

// The smallest window for a scale factor, truncated to whole pixels.
inline PixelSize minimumSizeFor(double scale) noexcept
{
    const double s = usableScaleFactor(scale);
    return {static_cast<uint32_t>(kMinimumWidth * s), static_cast<uint32_t>(kMinimumHeight * s)};
}

} // namespace quorvel::ui
