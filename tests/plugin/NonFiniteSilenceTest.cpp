// The guard on every block's output: infinities and NaNs of any sign and payload leave as
// 0.0f, every other sample keeps its bits, wherever it sits in a block of any length (the
// guard runs several samples at a time, so the lengths cover its full runs and its tails).
#include "plugin/NonFiniteSilence.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorvel {
namespace {

struct Pattern
{
    const char* what;
    uint32_t bits;
    uint32_t expected;
};

const Pattern kPatterns[] = {
    {"+infinity", 0x7f800000u, 0u},
    {"-infinity", 0xff800000u, 0u},
    {"quiet NaN", 0x7fc00000u, 0u},
    {"signalling NaN", 0x7f800001u, 0u},
    {"negative NaN with payload", 0xffd55555u, 0u},
    {"largest finite", 0x7f7fffffu, 0x7f7fffffu},
    {"most negative finite", 0xff7fffffu, 0xff7fffffu},
    {"smallest subnormal", 0x00000001u, 0x00000001u},
    {"negative subnormal", 0x807fffffu, 0x807fffffu},
    {"negative zero", 0x80000000u, 0x80000000u},
    {"one", 0x3f800000u, 0x3f800000u},
};

constexpr uint32_t kBackground = 0xbf000000u;  // -0.5f, a plain sample around the tested one

uint32_t bitsOf(float sample)
{
    uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

float sampleOf(uint32_t bits)
{
    float sample;
    std::memcpy(&sample, &bits, sizeof sample);
    return sample;
}

TEST(NonFiniteSilence, ClearsOnlyInfinitiesAndNaNsAtEveryPositionOfEveryLength)
{
    for (const Pattern& pattern : kPatterns)
        for (uint32_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 37u})
            for (uint32_t position = 0; position < length; ++position)
            {
                // One sample beyond the block shows that nothing past its end is touched.
                std::vector<float> block(length + 1, sampleOf(kBackground));
                block[position] = sampleOf(pattern.bits);
                block[length] = sampleOf(pattern.bits);
                silenceNonFinite(block.data(), length);
                for (uint32_t i = 0; i < length; ++i)
                    ASSERT_EQ(bitsOf(block[i]), i == position ? pattern.expected : kBackground)
                        << pattern.what << ", length " << length << ", at " << position << ", sample " << i;
                ASSERT_EQ(bitsOf(block[length]), pattern.bits) << pattern.what << ": written past the end";
            }
}

} // namespace
} // namespace quorvel
