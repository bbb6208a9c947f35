// The sizes the host may give the editor view: never below the editor's minimum (which
// follows the scale) nor above its maximum (which does not) and, with keep-aspect on, the
// largest 3:2 size inside the one asked for. The CLAP gui's adjust_size and set_size and the
// VST3 view's check_size_constraint and on_size all read these, so they agree.
#pragma once

#include "ui/WindowSize.hpp"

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

constexpr ViewSize kMaximumViewSize = {kMaximumWidth, kMaximumHeight};

inline ViewSize atMost(ViewSize asked, ViewSize maximum) noexcept
{
    return {std::min(asked.width, maximum.width), std::min(asked.height, maximum.height)};
}

// Each side on its own between the minimum and the maximum: a host may ignore the proportion
// (the canvas then stretches), never the limits.
inline ViewSize withinLimits(ViewSize asked, ViewSize minimum) noexcept
{
    return atLeast(atMost(asked, kMaximumViewSize), minimum);
}

inline ViewSize constrainedViewSize(ViewSize asked, ViewSize minimum, bool keepAspect) noexcept
{
    ViewSize size = withinLimits(asked, minimum);
    if (!keepAspect)
        return size;
    if (static_cast<double>(size.width) > static_cast<double>(size.height) * kViewAspect)
        size.width = static_cast<uint32_t>(std::lround(static_cast<double>(size.height) * kViewAspect));
    else
        size.height = static_cast<uint32_t>(std::lround(static_cast<double>(size.width) / kViewAspect));
    return atLeast(size, minimum);
}

} // namespace quorvel::ui
