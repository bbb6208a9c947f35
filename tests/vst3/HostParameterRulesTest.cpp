// The host-view rules on their own, where a block through the module cannot reach the
// exact edge: the meters' reporting threshold and the program list's steps.
#include "kit/MeterReport.hpp"
#include "vst3/HostParameters.hpp"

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
    const float below = std::nextafter(kit::kMeterReportThreshold, 0.0f);
    const Case cases[] = {
        {NAN, -90.0f, true},                         // nothing reported yet
        {0.0f, 0.0f, false},
        {0.0f, kit::kMeterReportThreshold, true},         // exactly the threshold
        {0.0f, -kit::kMeterReportThreshold, true},
        {0.0f, below, false},                        // just under it
        {0.0f, -below, false},
        {1.0f, std::nextafter(1.0f, 2.0f), true},    // one float step above 1 is larger
        {-89.99999f, -89.99999f, false},             // silence after silence
        {-90.0f, -89.99999f, true},                  // the first silent block after the default
        {30.0f, 40.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::meterMovedEnough(c.reported, c.reading), c.report) << c.reported << " -> " << c.reading;
}

// Both the audio component (to report the step in force back) and the controller (to ask
// the host to read the values again) decide with this whether a host sent an exact step.
TEST(ProgramSteps, OnAStepWithinOneMillionthOnly)
{
    struct Case
    {
        double normalised;
        bool onStep;
    };
    const Case cases[] = {
        {0.0, true},
        {0.25, true},             // program 2 of 5
        {1.0, true},
        {0.25 + 0.9e-6, true},    // host rounding
        {0.25 - 0.9e-6, true},
        {0.25 + 1.1e-6, false},   // between two steps
        {0.3, false},
        {0.875, false},
        {NAN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProgramStep(c.normalised), c.onStep) << c.normalised;
}

} // namespace
} // namespace quorvel::vst3
