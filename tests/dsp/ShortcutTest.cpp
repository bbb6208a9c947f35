// The exact shortcuts of the fast engine (ExactShortcuts.hpp): every float on the short side
// of each bound gives the value the shortcut assumes, and the next float beyond it does not.
// Every 64th float plus the edges in the default suite, every one under "exhaustive".
#include "dsp/ExactShortcuts.hpp"
#include "tests/dsp/MathAgreement.hpp"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

#ifdef HESTRAN_EVERY_FLOAT
constexpr uint32_t kStride = 1;
#else
constexpr uint32_t kStride = 64;
#endif

using fastmath::bitsOf;
using fastmath::floatOf;

float peakExcess(const float p)
{
    return std::max(20.0f * fastmath::logarithmTen(std::max(p, 3.16228e-5f)) + 6.0f, 0.0f);
}

float one(float) { return 1.0f; }
float zero(float) { return 0.0f; }

TEST(Shortcuts, PowerOfTenIsExactlyOneBetweenItsEdges)
{
    const DenormalGuard flush;
    const float highest = fastmath::kPowerOfTenIsOneHighest;
    const float lowest = fastmath::kPowerOfTenIsOneLowest;
    EXPECT_EQ(fastmath::powerOfTen(highest), 1.0f);
    EXPECT_EQ(fastmath::powerOfTen(lowest), 1.0f);
    EXPECT_GT(fastmath::powerOfTen(floatOf(bitsOf(highest) + 1)), 1.0f);
    EXPECT_LT(fastmath::powerOfTen(floatOf(bitsOf(lowest) + 1)), 1.0f);

    const SweepResult above = sweep(0u, bitsOf(highest), kStride, one, fastmath::powerOfTen);
    EXPECT_EQ(above.differing, 0u) << describe(above);
    const SweepResult below = sweep(0x80000000u, bitsOf(lowest), kStride, one, fastmath::powerOfTen);
    EXPECT_EQ(below.differing, 0u) << describe(below);
}

TEST(Shortcuts, PeakExcessIsZeroBelowItsLevel)
{
    const DenormalGuard flush;
    const float level = fastmath::kPeakExcessStarts;
    EXPECT_GT(peakExcess(level), 0.0f);
    EXPECT_EQ(bitsOf(peakExcess(floatOf(bitsOf(level) - 1))), 0u);
    EXPECT_NEAR(level, 0.501187f, 1e-6f);

    const SweepResult r = sweep(0u, bitsOf(level) - 1, kStride, zero, peakExcess);
    EXPECT_EQ(r.differing, 0u) << describe(r);
}

} // namespace
} // namespace quorvel::test
