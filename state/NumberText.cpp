#include "state/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace quorvel {

namespace {

// The white space of isspace in the "C" locale; isspace itself follows the process locale.
bool isCSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

const char* skipSpace(const char* p) noexcept
{
    while (isCSpace(*p))
        ++p;
    return p;
}

// Decimal exponent of the leading non-zero digit of a number text that from_chars matched
// in [first, last), exponent part included. from_chars reports both overflow and underflow
// as out of range; the sign of this tells them apart. Saturates far beyond any double.
long decimalMagnitude(const char* first, const char* last) noexcept
{
    constexpr long kSaturation = 1000000;
    long magnitude = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = first;
    for (; p != last && *p != 'e' && *p != 'E'; ++p)
    {
        if (*p == '.')
        {
            afterPoint = true;
            continue;
        }
        if (!seenNonZero && *p != '0')
            seenNonZero = true;
        if (!afterPoint && seenNonZero)
            ++magnitude;        // counts the integer digits from the leading one on
        else if (afterPoint && !seenNonZero)
            --magnitude;        // counts the zeros between the point and the leading digit
    }
    if (!seenNonZero)
        return 0;
    // "123" counted 3 and has its leading digit at 10^2; "0.001" counted -2 and has it at 10^-3.
    magnitude -= 1;

    if (p != last)
    {
        ++p;                    // the 'e'
        bool negative = false;
        if (p != last && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        long exponent = 0;
        for (; p != last && isDigit(*p); ++p)
            if (exponent < kSaturation)
                exponent = exponent * 10 + (*p - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

} // namespace

size_t formatStateValueText(double value, char* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    // Shortest-form conversions are locale-free by definition; "general" with precision 12 is
    // what printf's "%.12g" does with the "C" locale's point.
    const std::to_chars_result result =
        std::to_chars(out, out + capacity - 1, value, std::chars_format::general, 12);
    if (result.ec != std::errc())
        return 0;
    *result.ptr = '\0';
    return static_cast<size_t>(result.ptr - out);
}

size_t formatProgramText(uint32_t value, char* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    const std::to_chars_result result = std::to_chars(out, out + capacity - 1, value);
    if (result.ec != std::errc())
        return 0;
    *result.ptr = '\0';
    return static_cast<size_t>(result.ptr - out);
}

ParsedValue parseStateValueText(const char* text)
{
    ParsedValue parsed;
    const char* p = skipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // from_chars takes a minus of its own; a second sign is no number, as for strtod.
    if (*p == '+' || *p == '-')
        return parsed;

    const char* end = p + std::strlen(p);
    double number = 0.0;
    const std::from_chars_result result = std::from_chars(p, end, number, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return parsed;
    if (result.ec == std::errc::result_out_of_range)
    {
        if (decimalMagnitude(p, result.ptr) > 0)
        {
            parsed.value = negative ? -std::numeric_limits<float>::infinity()
                                    : std::numeric_limits<float>::infinity();
            parsed.finite = false;
        }
        else
        {
            parsed.value = negative ? -0.0f : 0.0f;
        }
        return parsed;
    }
    if (negative)
        number = -number;

    if (std::isnan(number))
    {
        parsed.value = std::numeric_limits<float>::quiet_NaN();
        parsed.finite = false;
        return parsed;
    }
    // Doubles below the midpoint between the largest float and 2^128 round to the largest
    // float; from the midpoint on they would become infinity (and converting them is
    // undefined), so they are flagged instead.
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (!(std::fabs(number) < kRoundsToInfinity))
    {
        parsed.value = number < 0.0 ? -std::numeric_limits<float>::infinity()
                                    : std::numeric_limits<float>::infinity();
        parsed.finite = false;
        return parsed;
    }
    if (std::fabs(number) > kLargestFloat)
        number = std::copysign(kLargestFloat, number);
    parsed.value = static_cast<float>(number);
    return parsed;
}

ParsedProgram parseProgramText(const char* text)
{
    constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
    ParsedProgram parsed;
    const char* p = skipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    uint64_t magnitude = 0;
    bool tooLarge = false;
    for (; isDigit(*p); ++p)
    {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > kLargest)
        {
            tooLarge = true;
            magnitude = kLargest + 1;   // stays put so that long digit runs cannot wrap
        }
    }

    if (negative && magnitude != 0)
        parsed.kind = ParsedProgram::kNegative;
    else if (tooLarge)
        parsed.kind = ParsedProgram::kOutOfRange;
    else
        parsed.value = static_cast<uint32_t>(magnitude);
    return parsed;
}

} // namespace quorvel
