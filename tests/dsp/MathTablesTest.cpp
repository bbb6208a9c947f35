// The tables of the engine's own 10^x and log10 that are functions of their index, made
// again here from their definitions in long double.
#include "dsp/FloatBits.hpp"
#include "dsp/MathTables.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel::test {
namespace {

using namespace fastmath;

TEST(MathTables, ExponentialTableHoldsTwoToTheIndexOver32)
{
    for (int i = 0; i < 32; ++i)
    {
        const double power = static_cast<double>(std::exp2(static_cast<long double>(i) / 32.0L));
        EXPECT_EQ(kExp2Table[i], bitsOf(power) - (static_cast<uint64_t>(i) << 47)) << i;
    }
    // The shift leaves k in the low bits for any |x·log2 10| below 2^46.
    EXPECT_EQ(bitsOf(kExp2Shift + 3.0) & 0xffffffffu, 96u);
}

TEST(MathTables, LogarithmTableHoldsTheLogarithmOfEachPoint)
{
    for (const LogEntry& e : kLogTable)
        EXPECT_EQ(e.logc, static_cast<double>(-std::log(static_cast<long double>(e.invc)))) << e.invc;
    EXPECT_EQ(kLn2, static_cast<double>(std::log(2.0L)));
}

TEST(MathTables, LogTwoOfTenIsTheLibrarysLog2OfItsBase)
{
    // The library's double log2 for single-precision arguments: 10 = 2^3 · 1.25, and 1.25
    // falls in its table's subinterval 13 with these invc and log2(c) values and this
    // fifth-degree polynomial in r = 1.25·invc - 1, evaluated in the library's order.
    const double invc = 0x1.9c2d163a1aa2dp-1, log2c = 0x1.40645f0c6651cp-2;
    const double a[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                         -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0};
    const double r = 1.25 * invc - 1.0;
    const double y0 = log2c + 3.0;
    const double r2 = r * r;
    const double p01 = a[0] * r + a[1];
    const double p23 = a[2] * r + a[3];
    const double r4 = r2 * r2;
    double q = a[4] * r + y0;
    q = p23 * r2 + q;
    EXPECT_EQ(bitsOf(p01 * r4 + q), bitsOf(kLog2Of10));
    // With every step fused into a multiply-add, as the library's FMA build does, the same.
    const double fr = std::fma(1.25, invc, -1.0);
    const double fr2 = fr * fr;
    const double fq = std::fma(std::fma(a[2], fr, a[3]), fr2, std::fma(a[4], fr, y0));
    EXPECT_EQ(bitsOf(std::fma(std::fma(a[0], fr, a[1]), fr2 * fr2, fq)), bitsOf(kLog2Of10));
    // Not the double nearest log2(10): the library's log2 is good to about 1e-12 here.
    EXPECT_NEAR(kLog2Of10, 3.32192809488736234787, 1e-11);
}

} // namespace
} // namespace quorvel::test
