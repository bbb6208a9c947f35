// The last guard on every block a host receives: a sample that is an infinity or a NaN
// (any sign, any payload) leaves as 0.0f, and every other sample keeps its exact bits,
// negative zero and subnormals included.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorvel {

inline void silenceNonFinite(float* const samples, const uint32_t count) noexcept
{
    // All exponent bits set marks an infinity or a NaN. The test is on the bits and every
    // sample is stored back, kept or cleared by a mask, so that the compiler can run the
    // loop four samples at a time; a branch per sample kept it to one.
    constexpr uint32_t kExponentBits = 0x7f800000u;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        const uint32_t keep = (bits & kExponentBits) == kExponentBits ? 0u : ~0u;
        bits &= keep;
        std::memcpy(samples + i, &bits, sizeof bits);
    }
}

} // namespace quorvel
