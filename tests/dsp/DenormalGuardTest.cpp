// What the denormal guard does on the processor the test runs on. Both x86-64 (MXCSR's FTZ
// and DAZ) and 64-bit ARM (FPCR.FZ) flush subnormal results and read subnormal operands as
// zero; they differ in when a result is subnormal. x86 decides after rounding, ARM before:
// a product that lies just below the smallest normal float and rounds up to it is kept on
// x86-64 and flushed on ARM. The engine's output equals x86-64's on ARM only as long as no
// step of it lands on such a value, which the cross-build comparisons check on their files.
#include "dsp/DenormalGuard.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace quorvel {
namespace {

// Through volatile, so that the compiler computes nothing at compile time.
float multiplied(const float a, const float b)
{
    volatile float x = a;
    volatile float y = b;
    return x * y;
}

TEST(DenormalGuard, FlushesSubnormalResultsAndOperandsAndRestoresTheMode)
{
    const float subnormal = multiplied(FLT_MIN, 0.5f);
    ASSERT_EQ(std::fpclassify(subnormal), FP_SUBNORMAL) << "the caller's mode keeps subnormal numbers";
    {
        const DenormalGuard flush;
        EXPECT_EQ(multiplied(FLT_MIN, 0.5f), 0.0f) << "a subnormal result is flushed";
        EXPECT_EQ(multiplied(subnormal, 0x1p100f), 0.0f) << "a subnormal operand is read as zero";
        EXPECT_EQ(multiplied(FLT_MIN, 1.0f), FLT_MIN) << "the smallest normal float stays";
    }
    EXPECT_EQ(multiplied(FLT_MIN, 0.5f), subnormal) << "the caller's mode is back";
}

TEST(DenormalGuard, AProductThatRoundsUpToTheSmallestNormalFloat)
{
    // 18631 * 1801 = 2^25 - 1, so the exact product is 2^-126 - 2^-151: below FLT_MIN by half
    // a step of 24-bit precision, and rounded to nearest (even) it is FLT_MIN itself.
    const float a = 18631.0f * 0x1p-75f;
    const float b = 1801.0f * 0x1p-76f;
    ASSERT_TRUE(std::isnormal(a) && std::isnormal(b));
    const DenormalGuard flush;
#if defined(__aarch64__)
    EXPECT_EQ(multiplied(a, b), 0.0f) << "ARM judges the result before rounding: tiny, so flushed";
#else
    EXPECT_EQ(multiplied(a, b), FLT_MIN) << "x86 judges the result after rounding: FLT_MIN, so kept";
#endif
}

} // namespace
} // namespace quorvel
