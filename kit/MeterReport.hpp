// When a binding tells its host of a meter's new reading: after a block, only when the
// reading moved by at least one step of a float near 1 since the value last reported, so a
// steady meter sends nothing. Nothing reported yet is NaN.
#pragma once

#include <cmath>

namespace quorvel::kit {

constexpr float kMeterReportThreshold = 1.1920929e-7f;

inline bool meterMovedEnough(float reported, float reading) noexcept
{
    return std::isnan(reported) || !(std::fabs(reading - reported) < kMeterReportThreshold);
}

} // namespace quorvel::kit
