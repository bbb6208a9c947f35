// Two or four values that go through the same arithmetic side by side: the two channels of
// the engine, or its four band powers. SSE2 (every x86-64 has it, no compiler flag needed)
// does each operation on all lanes at once; elsewhere plain loops do the same operations.
// Either way each lane sees exactly the scalar IEEE operation, so results are the same bits
// as computing lane by lane.
#pragma once

// QUORVEL_PORTABLE_LANES forces the plain loops, so that the tests can run them here too.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(QUORVEL_PORTABLE_LANES)
#include <emmintrin.h>
#define QUORVEL_SSE2_LANES 1
#endif

#include <algorithm>
#include <cmath>

namespace quorvel::lanes {

#ifdef QUORVEL_SSE2_LANES

struct Float4
{
    __m128 v;
};

struct Double2
{
    __m128d v;
};

inline Float4 splat(const float x) noexcept { return {_mm_set1_ps(x)}; }
inline Float4 make(const float a, const float b, const float c, const float d) noexcept { return {_mm_setr_ps(a, b, c, d)}; }
inline Float4 operator+(const Float4 a, const Float4 b) noexcept { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(const Float4 a, const Float4 b) noexcept { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(const Float4 a, const Float4 b) noexcept { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(const Float4 a, const Float4 b) noexcept { return {_mm_div_ps(a.v, b.v)}; }
inline Float4 load(const float* const from) noexcept { return {_mm_loadu_ps(from)}; }
inline void store(float* const to, const Float4 a) noexcept { _mm_storeu_ps(to, a.v); }
// Every lane equal to x (false for NaN anywhere).
inline bool allEqual(const Float4 a, const float x) noexcept { return _mm_movemask_ps(_mm_cmpeq_ps(a.v, _mm_set1_ps(x))) == 0xf; }
inline float first(const Float4 a) noexcept { return _mm_cvtss_f32(a.v); }
// Lanes 0 and 1 only: two floats read into them (2 and 3 become 0), or written from them.
inline Float4 loadFirstTwo(const float* const from) noexcept
{
    return {_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(from))};
}
inline void storeFirstTwo(float* const to, const Float4 a) noexcept { _mm_storel_pi(reinterpret_cast<__m64*>(to), a.v); }

// Per lane: a < b ? b : a and b < a ? b : a, which is what std::max(a, b) and
// std::min(a, b) give for numbers (the engine feeds no NaN to them).
inline Float4 maxOf(const Float4 a, const Float4 b) noexcept { return {_mm_max_ps(b.v, a.v)}; }
inline Float4 minOf(const Float4 a, const Float4 b) noexcept { return {_mm_min_ps(b.v, a.v)}; }

// Per lane: |a|, and a itself where a is finite, else 0 (bit patterns: the sign cleared,
// and a compare of the magnitude with infinity's).
inline Float4 absOf(const Float4 a) noexcept { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)))}; }
inline Float4 finiteOrZero(const Float4 a) noexcept
{
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(a.v), _mm_set1_epi32(0x7fffffff));
    return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x7f800000))))};
}

// Per lane: a > b ? yes : no.
inline Float4 selectGreater(const Float4 a, const Float4 b, const Float4 yes, const Float4 no) noexcept
{
    const __m128 mask = _mm_cmpgt_ps(a.v, b.v);
    return {_mm_or_ps(_mm_and_ps(mask, yes.v), _mm_andnot_ps(mask, no.v))};
}

// Lanes 0 and 1 of a, b: (a0, a1, b0, b1).
inline Float4 lowHalves(const Float4 a, const Float4 b) noexcept { return {_mm_movelh_ps(a.v, b.v)}; }
// Lanes 2 and 3 of a, then lanes 0 and 1 of b: (a2, a3, b0, b1).
inline Float4 highThenLow(const Float4 a, const Float4 b) noexcept { return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
// Even and odd lanes of a then b: (a0, a2, b0, b2) and (a1, a3, b1, b3).
inline Float4 evenLanes(const Float4 a, const Float4 b) noexcept { return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0))}; }
inline Float4 oddLanes(const Float4 a, const Float4 b) noexcept { return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1))}; }

inline Double2 splat(const double x) noexcept { return {_mm_set1_pd(x)}; }
inline Double2 make(const double a, const double b) noexcept { return {_mm_setr_pd(a, b)}; }
inline Double2 operator+(const Double2 a, const Double2 b) noexcept { return {_mm_add_pd(a.v, b.v)}; }
inline Double2 operator-(const Double2 a, const Double2 b) noexcept { return {_mm_sub_pd(a.v, b.v)}; }
inline Double2 operator*(const Double2 a, const Double2 b) noexcept { return {_mm_mul_pd(a.v, b.v)}; }
inline void store(double* const to, const Double2 a) noexcept { _mm_storeu_pd(to, a.v); }

// Lanes 0 and 1 widened exactly; two doubles rounded to float in lanes 0 and 1 (2 and 3
// become 0), each as a scalar conversion would round it.
inline Double2 widen(const Float4 a) noexcept { return {_mm_cvtps_pd(a.v)}; }
inline Float4 narrow(const Double2 a) noexcept { return {_mm_cvtpd_ps(a.v)}; }

#else

struct Float4
{
    float v[4];
};

struct Double2
{
    double v[2];
};

template <typename Operation>
inline Float4 each(const Float4 a, const Float4 b, Operation op) noexcept
{
    return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}

inline Float4 splat(const float x) noexcept { return {{x, x, x, x}}; }
inline Float4 make(const float a, const float b, const float c, const float d) noexcept { return {{a, b, c, d}}; }
inline Float4 operator+(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return x + y; }); }
inline Float4 operator-(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return x - y; }); }
inline Float4 operator*(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return x * y; }); }
inline Float4 operator/(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return x / y; }); }
inline Float4 load(const float* const from) noexcept { return {{from[0], from[1], from[2], from[3]}}; }
inline void store(float* const to, const Float4 a) noexcept
{
    for (int i = 0; i < 4; ++i)
        to[i] = a.v[i];
}
inline bool allEqual(const Float4 a, const float x) noexcept
{
    return a.v[0] == x && a.v[1] == x && a.v[2] == x && a.v[3] == x;
}
inline float first(const Float4 a) noexcept { return a.v[0]; }
inline Float4 loadFirstTwo(const float* const from) noexcept { return {{from[0], from[1], 0.0f, 0.0f}}; }
inline void storeFirstTwo(float* const to, const Float4 a) noexcept
{
    to[0] = a.v[0];
    to[1] = a.v[1];
}
inline Float4 maxOf(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return x < y ? y : x; }); }
inline Float4 minOf(const Float4 a, const Float4 b) noexcept { return each(a, b, [](float x, float y) { return y < x ? y : x; }); }
inline Float4 absOf(const Float4 a) noexcept
{
    return {{std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])}};
}
inline Float4 finiteOrZero(const Float4 a) noexcept
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::isfinite(a.v[i]) ? a.v[i] : 0.0f;
    return r;
}
inline Float4 selectGreater(const Float4 a, const Float4 b, const Float4 yes, const Float4 no) noexcept
{
    Float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] > b.v[i] ? yes.v[i] : no.v[i];
    return r;
}
inline Float4 lowHalves(const Float4 a, const Float4 b) noexcept { return {{a.v[0], a.v[1], b.v[0], b.v[1]}}; }
inline Float4 highThenLow(const Float4 a, const Float4 b) noexcept { return {{a.v[2], a.v[3], b.v[0], b.v[1]}}; }
inline Float4 evenLanes(const Float4 a, const Float4 b) noexcept { return {{a.v[0], a.v[2], b.v[0], b.v[2]}}; }
inline Float4 oddLanes(const Float4 a, const Float4 b) noexcept { return {{a.v[1], a.v[3], b.v[1], b.v[3]}}; }

inline Double2 splat(const double x) noexcept { return {{x, x}}; }
inline Double2 make(const double a, const double b) noexcept { return {{a, b}}; }
inline Double2 operator+(const Double2 a, const Double2 b) noexcept { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline Double2 operator-(const Double2 a, const Double2 b) noexcept { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline Double2 operator*(const Double2 a, const Double2 b) noexcept { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline void store(double* const to, const Double2 a) noexcept
{
    to[0] = a.v[0];
    to[1] = a.v[1];
}
inline Double2 widen(const Float4 a) noexcept { return {{static_cast<double>(a.v[0]), static_cast<double>(a.v[1])}}; }
inline Float4 narrow(const Double2 a) noexcept { return {{static_cast<float>(a.v[0]), static_cast<float>(a.v[1]), 0.0f, 0.0f}}; }

#endif

// The largest lane as a chain of std::max would give it (the engine folds non-negative,
// non-NaN values with it, for which the order does not matter).
inline float largest(const Float4 a) noexcept
{
    float v[4];
    store(v, a);
    return std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

} // namespace quorvel::lanes
