// tanh of four lanes at once, each lane the same bits as hyperbolicTangent()
// (HyperbolicTangent.hpp). The lanes take the same steps as the scalar function: one
// reduction with k per lane (0 up to ln2/2, ±1 up to 3 ln2/2, rounded x/ln2 beyond, which
// give the scalar branches' high and low parts bit for bit), the same rational form, and
// every way of putting 2^k back computed and the lane's own chosen. Arguments the scalar
// function treats apart (|x| below 2^-26, from 22 up, not finite) send the whole call to
// the scalar function, lane by lane.
//
// Always four lanes, loaded and stored whole: a caller with fewer values fills the others
// with a value such as 0.5, whose tanh takes the vector way, and ignores their results.
#pragma once

#include "dsp/HyperbolicTangent.hpp"
#include "dsp/Lanes.hpp"

namespace quorvel::fastmath {

// x and result may be the same four floats: each lane is read before it is written.
inline void hyperbolicTangentScalarLanes(const float* x, float* result) noexcept
{
    for (int i = 0; i < 4; ++i)
        result[i] = hyperbolicTangent(x[i]);
}

#ifdef QUORVEL_SSE2_LANES

// The four floats at x (any alignment) into the four at result.
inline void hyperbolicTangentLanes(const float* const x, float* const result) noexcept
{
    const __m128 value = _mm_loadu_ps(x);
    const __m128i bits = _mm_castps_si128(value);
    const __m128i magnitudeBits = _mm_and_si128(bits, _mm_set1_epi32(0x7fffffff));
    // Signed compares are right for magnitudes (below 2^31). The vector form needs
    // 2^-26 <= |x| < 22 in every lane.
    const __m128i tooSmall = _mm_cmplt_epi32(magnitudeBits, _mm_set1_epi32(0x32800000));
    const __m128i tooLarge = _mm_cmpgt_epi32(magnitudeBits, _mm_set1_epi32(0x41afffff));
    if (_mm_movemask_epi8(_mm_or_si128(tooSmall, tooLarge)) != 0)
    {
        hyperbolicTangentScalarLanes(x, result);
        return;
    }

    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 a = _mm_castsi128_ps(magnitudeBits);
    // |x| >= 1: expm1(2|x|); below: expm1(-2|x|).
    const __m128 atLeastOne = _mm_cmpge_ps(a, one);
    const __m128 twoA = _mm_mul_ps(two, a);
    const __m128 u = _mm_or_ps(_mm_and_ps(atLeastOne, twoA),
                               _mm_andnot_ps(atLeastOne, _mm_mul_ps(_mm_set1_ps(-2.0f), a)));

    // exp-minus-one of u, |u| in [2^-25, 44).
    const __m128i uBits = _mm_castps_si128(u);
    const __m128i uMagnitude = _mm_and_si128(uBits, _mm_set1_epi32(0x7fffffff));
    const __m128 uNegative = _mm_castsi128_ps(_mm_srai_epi32(uBits, 31));
    const __m128i reduced = _mm_cmpgt_epi32(uMagnitude, _mm_set1_epi32(0x3eb17218));  // > ln2/2
    const __m128i nearOne = _mm_cmplt_epi32(uMagnitude, _mm_set1_epi32(0x3f851592));  // < 3 ln2/2
    const __m128i plusMinusOne = _mm_or_si128(_mm_srai_epi32(uBits, 31), _mm_set1_epi32(1));  // -1 or 1
    // Lanes below 3 ln2/2 all have k = 0 or -1 (u < 0 there): the common case of quiet lows,
    // for which only those two forms are computed.
    const bool onlyNear = _mm_movemask_epi8(nearOne) == 0xffff;
    __m128i kFar = plusMinusOne;
    if (!onlyNear)
    {
        const __m128 halfSigned =
            _mm_or_ps(_mm_and_ps(uNegative, _mm_set1_ps(-0.5f)), _mm_andnot_ps(uNegative, _mm_set1_ps(0.5f)));
        const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.4426950216e+00f), u), halfSigned));
        kFar = _mm_or_si128(_mm_and_si128(nearOne, plusMinusOne), _mm_andnot_si128(nearOne, rounded));
    }
    const __m128i k = _mm_and_si128(reduced, kFar);
    const __m128 kf = _mm_cvtepi32_ps(k);
    const __m128 high = _mm_sub_ps(u, _mm_mul_ps(kf, _mm_set1_ps(6.9313812256e-01f)));
    const __m128 low = _mm_mul_ps(kf, _mm_set1_ps(9.0580006145e-06f));
    const __m128 r = _mm_sub_ps(high, low);
    const __m128 c = _mm_sub_ps(_mm_sub_ps(high, r), low);

    const __m128 halfR = _mm_mul_ps(_mm_set1_ps(0.5f), r);
    const __m128 h = _mm_mul_ps(r, halfR);
    __m128 poly = _mm_mul_ps(h, _mm_set1_ps(-2.0109921195e-07f));
    poly = _mm_mul_ps(h, _mm_add_ps(_mm_set1_ps(4.0082177293e-06f), poly));
    poly = _mm_mul_ps(h, _mm_add_ps(_mm_set1_ps(-7.9365076090e-05f), poly));
    poly = _mm_mul_ps(h, _mm_add_ps(_mm_set1_ps(1.5873016091e-03f), poly));
    poly = _mm_mul_ps(h, _mm_add_ps(_mm_set1_ps(-3.3333335072e-02f), poly));
    const __m128 r1 = _mm_add_ps(one, poly);
    const __m128 t = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(r1, halfR));
    const __m128 e = _mm_mul_ps(h, _mm_div_ps(_mm_sub_ps(r1, t), _mm_sub_ps(_mm_set1_ps(6.0f), _mm_mul_ps(r, t))));

    // k = 0
    const __m128 whenZero = _mm_sub_ps(r, _mm_sub_ps(_mm_mul_ps(r, e), h));
    // the rest
    const __m128 e2 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(r, _mm_sub_ps(e, c)), c), h);
    const __m128 whenMinusOne = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(r, e2)), _mm_set1_ps(0.5f));
    const __m128 isZero = _mm_castsi128_ps(_mm_cmpeq_epi32(k, _mm_setzero_si128()));
    __m128 em1;
    if (onlyNear)
    {
        em1 = _mm_or_ps(_mm_and_ps(isZero, whenZero), _mm_andnot_ps(isZero, whenMinusOne));
    }
    else
    {
        const __m128 belowQuarter = _mm_cmplt_ps(r, _mm_set1_ps(-0.25f));
        const __m128 whenOneLow = _mm_mul_ps(_mm_set1_ps(-2.0f), _mm_sub_ps(e2, _mm_add_ps(r, _mm_set1_ps(0.5f))));
        const __m128 whenOneHigh = _mm_add_ps(one, _mm_mul_ps(two, _mm_sub_ps(r, e2)));
        const __m128 whenOne = _mm_or_ps(_mm_and_ps(belowQuarter, whenOneLow), _mm_andnot_ps(belowQuarter, whenOneHigh));
        const __m128i exponentStep = _mm_slli_epi32(k, 23);
        const __m128 whenOutside = _mm_sub_ps(
            _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(_mm_sub_ps(one, _mm_sub_ps(e2, r))), exponentStep)), one);
        const __m128 powerMinusK = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(0x7f), k), 23));
        const __m128 whenBelow23 = _mm_castsi128_ps(_mm_add_epi32(
            _mm_castps_si128(_mm_sub_ps(_mm_sub_ps(one, powerMinusK), _mm_sub_ps(e2, r))), exponentStep));
        const __m128 whenFrom23 = _mm_castsi128_ps(_mm_add_epi32(
            _mm_castps_si128(_mm_add_ps(_mm_sub_ps(r, _mm_add_ps(e2, powerMinusK)), one)), exponentStep));

        const __m128 isMinusOne = _mm_castsi128_ps(_mm_cmpeq_epi32(k, _mm_set1_epi32(-1)));
        const __m128 isOne = _mm_castsi128_ps(_mm_cmpeq_epi32(k, _mm_set1_epi32(1)));
        const __m128 isOutside = _mm_castsi128_ps(_mm_or_si128(_mm_cmplt_epi32(k, _mm_set1_epi32(-1)),
                                                                _mm_cmpgt_epi32(k, _mm_set1_epi32(56))));
        const __m128 isBelow23 = _mm_castsi128_ps(_mm_cmplt_epi32(k, _mm_set1_epi32(23)));
        // Chosen from the most particular case down.
        em1 = _mm_or_ps(_mm_and_ps(isBelow23, whenBelow23), _mm_andnot_ps(isBelow23, whenFrom23));
        em1 = _mm_or_ps(_mm_and_ps(isOutside, whenOutside), _mm_andnot_ps(isOutside, em1));
        em1 = _mm_or_ps(_mm_and_ps(isOne, whenOne), _mm_andnot_ps(isOne, em1));
        em1 = _mm_or_ps(_mm_and_ps(isMinusOne, whenMinusOne), _mm_andnot_ps(isMinusOne, em1));
        em1 = _mm_or_ps(_mm_and_ps(isZero, whenZero), _mm_andnot_ps(isZero, em1));
    }

    // From 1 up: 1 - 2/(t + 2); below: -t/(t + 2).
    const __m128 numerator = _mm_or_ps(_mm_and_ps(atLeastOne, two),
                                       _mm_andnot_ps(atLeastOne, _mm_xor_ps(em1, _mm_set1_ps(-0.0f))));
    const __m128 quotient = _mm_div_ps(numerator, _mm_add_ps(em1, two));
    const __m128 z = _mm_or_ps(_mm_and_ps(atLeastOne, _mm_sub_ps(one, quotient)), _mm_andnot_ps(atLeastOne, quotient));
    const __m128 signedZ = _mm_or_ps(z, _mm_and_ps(value, _mm_set1_ps(-0.0f)));
    _mm_storeu_ps(result, signedZ);
}

#else

inline void hyperbolicTangentLanes(const float* const x, float* const result) noexcept
{
    hyperbolicTangentScalarLanes(x, result);
}

#endif

} // namespace quorvel::fastmath
