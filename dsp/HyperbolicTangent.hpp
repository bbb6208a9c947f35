// tanh in single precision, rounded exactly as Debian 12's C library rounds tanhf.
//
// tanh|x| is 1 - 2/(e^{2|x|} + 1) from |x| = 1 up and -t/(t + 2) with t = e^{-2|x|} - 1
// below, both through the single-precision exp-minus-one; 1 (rounded from 1 - 1e-30) from
// |x| = 22 up, and x itself below 2^-55. The sign is put back at the end.
//
// exp-minus-one: the argument is reduced to r = x - k·ln2 with |r| <= ln2/2 (ln2 in a
// high part exact for any k and a low part, the rounding error of the reduction kept as
// c), e^r - 1 comes from the rational form r + r²/2 + r³/(…) built on the odd function's
// five scaled coefficients, and 2^k is put in by adding k to the exponent bits, with the
// forms for k = -1, 1, below 23 and above 56 that keep the subtraction of 1 exact. Every
// step is the library's single-precision operation in the library's order.
//
// Domain: agrees bit for bit with tanhf for every float (tested over all 2^32 patterns,
// with subnormals flushed as the engine does). exp-minus-one is only claimed for the
// arguments tanh gives it, |x| below 44.
#pragma once

#include "dsp/FloatBits.hpp"

namespace quorvel::fastmath {

inline float expMinusOne(float x) noexcept
{
    constexpr float kLn2High = 6.9313812256e-01f;  // 0x3f317180
    constexpr float kLn2Low = 9.0580006145e-06f;   // 0x3717f7d1
    constexpr float kInverseLn2 = 1.4426950216e+00f;
    constexpr float kQ1 = -3.3333335072e-02f, kQ2 = 1.5873016091e-03f, kQ3 = -7.9365076090e-05f;
    constexpr float kQ4 = 4.0082177293e-06f, kQ5 = -2.0109921195e-07f;

    const uint32_t magnitude = bitsOf(x) & 0x7fffffffu;
    const bool negative = (bitsOf(x) & 0x80000000u) != 0;

    if (magnitude >= 0x4195b844u && negative)  // x <= -27 ln2: -1 in float
        return 1.0e-30f - 1.0f;

    // Reduction to |x| <= ln2/2 with k = round(x/ln2) and the reduction's error in c.
    int k = 0;
    float c = 0.0f;
    if (magnitude > 0x3eb17218u)  // |x| > ln2/2
    {
        float high, low;
        if (magnitude < 0x3f851592u)  // and |x| < 3 ln2/2: k = ±1
        {
            high = negative ? x + kLn2High : x - kLn2High;
            low = negative ? -kLn2Low : kLn2Low;
            k = negative ? -1 : 1;
        }
        else
        {
            k = static_cast<int>(kInverseLn2 * x + (negative ? -0.5f : 0.5f));
            const float kf = static_cast<float>(k);
            high = x - kf * kLn2High;
            low = kf * kLn2Low;
        }
        x = high - low;
        c = (high - x) - low;
    }
    else if (magnitude < 0x33000000u)  // |x| < 2^-25: x itself
    {
        const float huge = 1.0e+30f;
        const float t = huge + x;
        return x - (t - (huge + x));
    }

    const float halfX = 0.5f * x;
    const float halfXSquared = x * halfX;
    const float r1 = 1.0f + halfXSquared * (kQ1 + halfXSquared * (kQ2 + halfXSquared * (kQ3 + halfXSquared * (kQ4 + halfXSquared * kQ5))));
    float t = 3.0f - r1 * halfX;
    float e = halfXSquared * ((r1 - t) / (6.0f - x * t));
    if (k == 0)
        return x - (x * e - halfXSquared);

    e = (x * (e - c) - c);
    e -= halfXSquared;
    if (k == -1)
        return 0.5f * (x - e) - 0.5f;
    if (k == 1)
    {
        if (x < -0.25f)
            return -2.0f * (e - (x + 0.5f));
        return 1.0f + 2.0f * (x - e);
    }
    const uint32_t exponentStep = static_cast<uint32_t>(k) << 23;
    if (k <= -2 || k > 56)
    {
        const float y = 1.0f - (e - x);
        return floatOf(bitsOf(y) + exponentStep) - 1.0f;
    }
    if (k < 23)
    {
        t = floatOf(0x3f800000u - (0x1000000u >> k));  // 1 - 2^-k
        const float y = t - (e - x);
        return floatOf(bitsOf(y) + exponentStep);
    }
    t = floatOf(static_cast<uint32_t>(0x7f - k) << 23);  // 2^-k
    float y = x - (e + t);
    y += 1.0f;
    return floatOf(bitsOf(y) + exponentStep);
}

inline float hyperbolicTangent(const float x) noexcept
{
    const uint32_t bits = bitsOf(x);
    const uint32_t magnitude = bits & 0x7fffffffu;
    const bool negative = (bits & 0x80000000u) != 0;

    if (magnitude >= 0x7f800000u)  // ±infinity gives ±1, NaN stays NaN
        return negative ? 1.0f / x - 1.0f : 1.0f / x + 1.0f;

    float z;
    if (magnitude < 0x41b00000u)  // |x| < 22
    {
        if (magnitude == 0)
            return x;
        if (magnitude < 0x24000000u)  // |x| < 2^-55
            return x * (1.0f + x);
        const float a = floatOf(magnitude);
        if (magnitude >= 0x3f800000u)  // |x| >= 1
        {
            const float t = expMinusOne(2.0f * a);
            z = 1.0f - 2.0f / (t + 2.0f);
        }
        else
        {
            const float t = expMinusOne(-2.0f * a);
            z = -t / (t + 2.0f);
        }
    }
    else
    {
        z = 1.0f - 1.0e-30f;
    }
    return negative ? -z : z;
}

} // namespace quorvel::fastmath
