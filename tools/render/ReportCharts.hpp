// The report page's two charts of one rendered file, as one inline SVG on one time axis:
// the short-term loudness of input and output, and the peak-control and low-end
// reductions. Each curve is drawn in a plot of its own whose units are the series' points
// (x) and tenths of a dB (y), so the path holds the curve's figures as small whole numbers
// and a long batch's page stays small.
#pragma once

#include "tools/render/TimeSeries.hpp"

#include <string>

namespace quorvel::render {

// The loudness plot's range: quieter is drawn on its floor, louder on its ceiling.
constexpr int kLoudnessCeilingLufs = 0;
constexpr int kLoudnessFloorLufs = -48;

// The reduction plot's depth for a largest reduction: 3, 6, 12, 24 or 48 dB (deeper is
// drawn at the bottom).
int reductionDepthDb(float largestDb);

// The <svg> element.
std::string fileCharts(const TimeSeries& series);

} // namespace quorvel::render
