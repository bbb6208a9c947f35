// The bit patterns of floats and doubles, for the engine's own elementary functions.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorvel::fastmath {

inline uint32_t bitsOf(const float value) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatOf(const uint32_t bits) noexcept
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint64_t bitsOf(const double value) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleOf(const uint64_t bits) noexcept
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace quorvel::fastmath
