// 10^x of four floats at once, each lane the same bits as powerOfTen() (PowerOfTen.hpp):
// the same double operations in the same order, two lanes to a register (four where the
// code is built for AVX2), the table read lane by lane. A lane outside the domain (or NaN)
// sends the whole call to the scalar function, lane by lane.
//
// Always four lanes, loaded and stored whole: a caller with fewer values fills the others
// with 0, whose power is 1, and ignores their results.
#pragma once

#include "dsp/Lanes.hpp"
#include "dsp/PowerOfTen.hpp"

#if defined(QUORVEL_SSE2_LANES) && defined(__AVX2__)
#include <immintrin.h>
#endif

namespace quorvel::fastmath {

// x and result may be the same four floats: each lane is read before it is written.
inline void powerOfTenScalarLanes(const float* const x, float* const result) noexcept
{
    for (int i = 0; i < 4; ++i)
        result[i] = powerOfTen(x[i]);
}

#if defined(QUORVEL_SSE2_LANES)
// Every lane inside the range the fast form covers; false for NaN.
inline bool allInsideTheDomain(const __m128 value) noexcept
{
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(value, _mm_set1_ps(kPowerOfTenLowest)),
                                     _mm_cmple_ps(value, _mm_set1_ps(kPowerOfTenHighest)));
    return _mm_movemask_ps(inside) == 0xf;
}
#endif

#if defined(QUORVEL_SSE2_LANES) && defined(__AVX2__)

// Built for AVX2: the four lanes in one register of four doubles, the table read by a gather.
inline void powerOfTenLanes(const float* const x, float* const result) noexcept
{
    const __m128 value = _mm_loadu_ps(x);
    if (!allInsideTheDomain(value))
    {
        powerOfTenScalarLanes(x, result);
        return;
    }
    const __m256d shift = _mm256_set1_pd(kExp2Shift);
    const __m256d t = _mm256_mul_pd(_mm256_cvtps_pd(value), _mm256_set1_pd(kLog2Of10));
    const __m256d shifted = _mm256_add_pd(t, shift);
    const __m256i k = _mm256_castpd_si256(shifted);
    const __m256d r = _mm256_sub_pd(t, _mm256_sub_pd(shifted, shift));
    const __m256i entry = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExp2Table),
                                                 _mm256_and_si256(k, _mm256_set1_epi64x(31)), 8);
    const __m256d scale = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(k, 52 - kExp2TableBits)));
    const __m256d z = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kExp2Poly[0]), r), _mm256_set1_pd(kExp2Poly[1]));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kExp2Poly[2]), r), _mm256_set1_pd(1.0));
    y = _mm256_add_pd(_mm256_mul_pd(z, r2), y);
    _mm_storeu_ps(result, _mm256_cvtpd_ps(_mm256_mul_pd(y, scale)));
}

#elif defined(QUORVEL_SSE2_LANES)

namespace detail {

// 2^t of two doubles t = x·log2(10), rounded to float in lanes 0 and 1 (2 and 3 become 0).
inline __m128 powerOfTwoPair(const __m128d t) noexcept
{
    const __m128d shift = _mm_set1_pd(kExp2Shift);
    const __m128d shifted = _mm_add_pd(t, shift);
    const __m128i k = _mm_castpd_si128(shifted);
    const __m128d r = _mm_sub_pd(t, _mm_sub_pd(shifted, shift));
    alignas(16) uint64_t kBits[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(kBits), k);
    const __m128i entry = _mm_set_epi64x(static_cast<long long>(kExp2Table[kBits[1] % 32]),
                                         static_cast<long long>(kExp2Table[kBits[0] % 32]));
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(entry, _mm_slli_epi64(k, 52 - kExp2TableBits)));
    const __m128d z = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kExp2Poly[0]), r), _mm_set1_pd(kExp2Poly[1]));
    const __m128d r2 = _mm_mul_pd(r, r);
    __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kExp2Poly[2]), r), _mm_set1_pd(1.0));
    y = _mm_add_pd(_mm_mul_pd(z, r2), y);
    return _mm_cvtpd_ps(_mm_mul_pd(y, scale));
}

} // namespace detail

// The four floats at x (any alignment) into the four at result.
inline void powerOfTenLanes(const float* const x, float* const result) noexcept
{
    const __m128 value = _mm_loadu_ps(x);
    if (!allInsideTheDomain(value))
    {
        powerOfTenScalarLanes(x, result);
        return;
    }
    const __m128d log2Of10 = _mm_set1_pd(kLog2Of10);
    const __m128 low = detail::powerOfTwoPair(_mm_mul_pd(_mm_cvtps_pd(value), log2Of10));
    const __m128 high = detail::powerOfTwoPair(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), log2Of10));
    _mm_storeu_ps(result, _mm_movelh_ps(low, high));
}

#else

inline void powerOfTenLanes(const float* const x, float* const result) noexcept
{
    powerOfTenScalarLanes(x, result);
}

#endif

} // namespace quorvel::fastmath
