// Constants of the engine's own 10^x and log10 (PowerOfTen.hpp, Logarithm.hpp).
//
// They are the published constants of the table-driven single-precision exponential and
// logarithm evaluated in double: the engine must round exactly as the reference C library
// (Debian 12's) does, so it has to use the very same numbers. The two tables that are
// plain functions of their index are checked against a generator in the tests
// (tests/dsp/MathTablesTest.cpp): kExp2Table[i] holds the bits of 2^(i/32) rounded to
// double, less i << 47, and kLogTable[i].logc is -log(invc) rounded to double.
#pragma once

#include <cstdint>

namespace quorvel::fastmath {

// 2^(i/32) for i = 0 .. 31, with i << 47 taken off the bits, so that adding the whole
// scaled exponent k << 47 (k = 32·e + i) gives 2^(k/32) in one integer addition.
constexpr int kExp2TableBits = 5;
constexpr uint64_t kExp2Table[1 << kExp2TableBits] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// 2^r ~ 1 + r·(kExp2Poly[2] + r·(kExp2Poly[1] + r·kExp2Poly[0])) for |r| <= 1/64.
constexpr double kExp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};

// Adding this rounds a double below 2^46 in magnitude to a multiple of 1/32 and leaves the
// multiple, times 32, in the low bits.
constexpr double kExp2Shift = 0x1.8p+52 / 32;

// log2(10) as the library's double-precision log2 of its base gives it (its tables and
// polynomial evaluated for 10; tested).
constexpr double kLog2Of10 = 0x1.a934f0979b22dp+1;

// The logarithm's 16 subintervals of [0x1.66p-1, 0x1.66p0): invc near 1/c for a c near the
// centre of each, logc = log(c).
struct LogEntry
{
    double invc, logc;
};
constexpr int kLogTableBits = 4;
constexpr LogEntry kLogTable[1 << kLogTableBits] = {
    {0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2}, {0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2},
    {0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2},  {0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3},
    {0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3}, {0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4}, {0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4},
    {0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5}, {0x1p+0, 0x0p+0},
    {0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5},  {0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4},
    {0x1.b2036576afce6p-1, 0x1.526e57720db08p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3},
    {0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2},  {0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2},
};
constexpr double kLn2 = 0x1.62e42fefa39efp-1;

// log1p(r) ~ r + r²·(kLogPoly[0]·r² + kLogPoly[1]·r + kLogPoly[2]).
constexpr double kLogPoly[3] = {-0x1.00ea348b88334p-2, 0x1.5575b0be00b6ap-2, -0x1.ffffef20a4123p-2};

} // namespace quorvel::fastmath
