// Where the chain's result is known without computing it. Each bound is a single float found
// by searching every float, and the tests check every float on its side of it.
#pragma once

namespace quorvel::fastmath {

// 10^x rounds to exactly 1 for every float x in [kPowerOfTenIsOneLowest,
// kPowerOfTenIsOneHighest] (|x·ln 10| below half a float step on either side of 1), and to
// something else for the next float out on either side.
constexpr float kPowerOfTenIsOneLowest = -0x1.bcb7bp-27f;
constexpr float kPowerOfTenIsOneHighest = 0x1.bcb7bp-26f;

// The peak control's excess, 20·log10(max(p, 3.16228e-5)) + 6, is at most 0 for every
// float p below this level (about 0.5011873, -6 dBFS) and above 0 from it up, so below it
// the excess is 0 and needs no logarithm.
constexpr float kPeakExcessStarts = 0x1.009b9ep-1f;

} // namespace quorvel::fastmath
