// The editor window's sizes and the scale factors it accepts: what the bindings' views need
// before and around the editor, with no kit header, so they read this and not the layout.
#pragma once

#include <cmath>
#include <cstdint>

namespace quorvel::ui {

// The window the kit opens at a scale factor of 1, and the smallest one the host may make.
constexpr uint32_t kDefaultWidth = 780;
constexpr uint32_t kDefaultHeight = 520;
constexpr double kMinimumWidth = 600.0;
constexpr double kMinimumHeight = 400.0;

// Hosts and environments can hand over any scale factor; outside this range the window
// would be unusable or its size would overflow, and NaN would poison every position.
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 4.0;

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
