// The host-view rules on their own, where a block through the module cannot reach the
// exact edge: the meters' reporting threshold.
#include "HostParameters.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel::vst3 {
namespace {

TEST(MeterReports, ReportOnlyMovesOfAtLeastOneFloatStepNearOne)
{
    struct Case
    {
        float reported;
        float reading;
        bool report;
    };
    const float below = std::nextafter(kMeterReportThreshold, 0.0f);
    const Case cases[] = {
        {NAN, -90.0f, true},                         // nothing reported yet
        {0.0f, 0.0f, false},
        {0.0f, kMeterReportThreshold, true},         // exactly the threshold
        {0.0f, -kMeterReportThreshold, true},
        {0.0f, below, false},                        // just under it
        {0.0f, -below, false},
        {1.0f, std::nextafter(1.0f, 2.0f), true},    // one float step above 1 is larger
        {-89.99999f, -89.99999f, false},             // silence after silence
        {-90.0f, -89.99999f, true},                  // the first silent block after the default
        {30.0f, 40.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meterMovedEnough(c.reported, c.reading), c.report) << c.reported << " -> " << c.reading;
}

} // namespace
} // namespace quorvel::vst3
