// 10^x in single precision, rounded exactly as Debian 12's C library rounds powf(10, x).
//
// x·log2(10) is formed in double and split into k/32 + r with |r| <= 1/64; 2^(k/32) comes
// from a 32-entry table with the integer part of k/32 added to its exponent bits, 2^r from
// a cubic, and the double product is rounded once to float. Each operation is the same
// plain double operation, in the same order, as in the library's evaluation for base 10,
// and no step may be fused into a multiply-add (the build keeps -ffp-contract=off).
//
// Domain: agrees bit for bit with powf(10, x) for every float x in [-37.5, 38.5] (tested
// over all of them); below it the result is 0, above it infinity, NaN stays NaN. The
// engine's arguments lie within [-5, 1.2].
#pragma once

#include "dsp/FloatBits.hpp"
#include "dsp/MathTables.hpp"

#include <limits>

namespace quorvel::fastmath {

constexpr float kPowerOfTenLowest = -37.5f;
constexpr float kPowerOfTenHighest = 38.5f;

inline float powerOfTen(const float x) noexcept
{
    if (!(x >= kPowerOfTenLowest && x <= kPowerOfTenHighest))
    {
        if (x < kPowerOfTenLowest)
            return 0.0f;
        if (x > kPowerOfTenHighest)
            return std::numeric_limits<float>::infinity();
        return x + x;
    }
    const double t = static_cast<double>(x) * kLog2Of10;
    const double shifted = t + kExp2Shift;
    const uint64_t k = bitsOf(shifted);
    const double r = t - (shifted - kExp2Shift);
    const double scale = doubleOf(kExp2Table[k % 32] + (k << (52 - kExp2TableBits)));
    const double z = kExp2Poly[0] * r + kExp2Poly[1];
    const double r2 = r * r;
    double y = kExp2Poly[2] * r + 1.0;
    y = z * r2 + y;
    return static_cast<float>(y * scale);
}

} // namespace quorvel::fastmath
