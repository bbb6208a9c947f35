// Number texts of the saved state block, written and read the same way whatever numeric
// locale the host process runs in. The process's locale is never touched: hosts format and
// parse on other threads at the same time, and a global switch would change their results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Room for any value text, NUL included: sign, 12 digits, point and a three-digit exponent.
constexpr size_t kStateValueTextCapacity = 32;
// Room for any unsigned 32-bit decimal, NUL included.
constexpr size_t kProgramTextCapacity = 12;

// Writes value as printf's "%.12g" writes it in the "C" locale ("45", "-18", "12.3000001907",
// "1.00000001169e-07") and a NUL. Returns the length without the NUL, or 0 when out is too small.
size_t formatStateValueText(double value, char* out, size_t capacity);

// Writes value as printf's "%u" writes it, and a NUL. Returns the length, or 0 when out is too small.
size_t formatProgramText(uint32_t value, char* out, size_t capacity);

struct ParsedValue
{
    float value = 0.0f;   // 0 for a text that holds no number
    bool finite = true;   // false for "nan", "inf" and magnitudes beyond the float range
};

// Reads a value text as strtod reads it in the "C" locale (white space, sign, digits with an
// optional point, optional exponent, or "nan"/"inf"/"infinity"), stopping at the first byte
// that does not fit, then narrows it to float. Hexadecimal forms are not read: the block never
// holds them, and "0x10" reads as 0.
ParsedValue parseStateValueText(const char* text);

struct ParsedProgram
{
    enum Kind { kNumber, kNegative, kOutOfRange };
    Kind kind = kNumber;
    uint32_t value = 0;   // meaningful only for kNumber; 0 for a text without digits
};

// Reads a program number as strtol reads a decimal (white space, sign, digits, up to the first
// other byte). Negative numbers and numbers above the unsigned 32-bit range are told apart
// instead of wrapping, so that the reader can skip them.
ParsedProgram parseProgramText(const char* text);

} // namespace quorvel
