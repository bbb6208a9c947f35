// The sizes the host may give the editor view: never below the editor's minimum and, with
// keep-aspect on, the largest 3:2 size inside the one asked for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvel::ui {

struct ViewSize
{
    uint32_t width;
    uint32_t height;
};

// The editor's proportion: its 960 x 640 canvas and its 780 x 520 default.
constexpr double kViewAspect = 1.5;

inline ViewSize atLeast(ViewSize asked, ViewSize minimum) noexcept
{
    return {std::max(asked.width, minimum.width), std::max(asked.height, minimum.height)};
}

inline ViewSize constrainedViewSize(ViewSize asked, ViewSize minimum, bool keepAspect) noexcept
{
    ViewSize size = atLeast(asked, minimum);
    if (!keepAspect)
        return size;
    if (static_cast<double>(size.width) > static_cast<double>(size.height) * kViewAspect)
        size.width = static_cast<uint32_t>(std::lround(static_cast<double>(size.height) * kViewAspect));
    else
        size.height = static_cast<uint32_t>(std::lround(static_cast<double>(size.width) / kViewAspect));
    return atLeast(size, minimum);
}

} // namespace quorvel::ui
