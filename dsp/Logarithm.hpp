// log10 in single precision, rounded exactly as Debian 12's C library rounds log10f.
//
// The argument is split into 2^e·m with m in [1, 2) (or [0.5, 1) for e < 0, so that the
// exponent and the mantissa's logarithm never cancel), and the result is assembled in float
// as e·log10(2) (in two parts) plus log10(e)·ln(m). ln(m) is the table-driven natural
// logarithm evaluated in double: m = 2^j·z, z near a table point c, ln(m) = j·ln2 + ln(c)
// + log1p(z/c - 1), with log1p from a cubic, rounded once to float. Every operation is the
// library's plain operation, in the same order, with nothing fused.
//
// Domain: agrees bit for bit with log10f for every positive normal float and +infinity
// (tested over all of them). Zero gives -infinity, negative numbers and NaN give NaN;
// subnormal arguments are treated as zero, as the engine's flush-to-zero mode does. The
// engine's arguments are at least 3.16228e-5.
#pragma once

#include "dsp/FloatBits.hpp"
#include "dsp/MathTables.hpp"

#include <limits>

namespace quorvel::fastmath {

// ln of a positive normal float, as the library's single-precision logarithm.
inline float naturalLogarithm(const float x) noexcept
{
    const uint32_t ix = bitsOf(x);
    // Offsets the bits so that the subintervals centred on the table points start at 0.
    const uint32_t offset = ix - 0x3f330000u;
    const int entry = static_cast<int>((offset >> (23 - kLogTableBits)) % (1u << kLogTableBits));
    const int exponent = static_cast<int32_t>(offset) >> 23;
    const double z = static_cast<double>(floatOf(ix - (offset & 0xff800000u)));
    const double r = z * kLogTable[entry].invc - 1.0;
    const double base = kLogTable[entry].logc + static_cast<double>(exponent) * kLn2;
    const double r2 = r * r;
    double y = kLogPoly[1] * r + kLogPoly[2];
    y = kLogPoly[0] * r2 + y;
    y = y * r2 + (base + r);
    return static_cast<float>(y);
}

inline float logarithmTen(const float x) noexcept
{
    constexpr float kInverseLn10 = 4.3429449201e-01f;   // 0x3ede5bd9
    constexpr float kLog10Of2High = 3.0102920532e-01f;  // 0x3e9a2080, exact times any exponent
    constexpr float kLog10Of2Low = 7.9034151668e-07f;   // 0x355427db

    uint32_t bits = bitsOf(x);
    if (bits - 0x00800000u >= 0x7f800000u - 0x00800000u)  // not a positive normal number
    {
        if (bits == 0x7f800000u || x != x)
            return x + x;
        if ((bits & 0x7fffffffu) < 0x00800000u)  // zeros, and subnormals under the flush
            return -std::numeric_limits<float>::infinity();
        return std::numeric_limits<float>::quiet_NaN();
    }

    int exponent = static_cast<int>(bits >> 23) - 127;
    const int belowOne = exponent < 0 ? 1 : 0;
    bits = (bits & 0x007fffffu) | (static_cast<uint32_t>(0x7f - belowOne) << 23);
    const float e = static_cast<float>(exponent + belowOne);
    const float z = e * kLog10Of2Low + kInverseLn10 * naturalLogarithm(floatOf(bits));
    return z + e * kLog10Of2High;
}

} // namespace quorvel::fastmath
