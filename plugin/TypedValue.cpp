#include "plugin/TypedValue.hpp"

#include "plugin/ParamSpecs.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace quorvel {

namespace {

// A number longer than this is no value anyone typed; its copy (with the comma turned into
// a point) has a fixed room.
constexpr size_t kLongestNumber = 63;

bool isSpace(char c) noexcept { return c == ' ' || c == '\t'; }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
char lowered(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* skipSpaces(const char* p) noexcept
{
    while (isSpace(*p))
        ++p;
    return p;
}

// [first, last) equals word in any letter case.
bool isWord(const char* first, const char* last, const char* word) noexcept
{
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(last - first) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (lowered(first[i]) != lowered(word[i]))
            return false;
    return true;
}

struct ScannedNumber
{
    const char* end = nullptr;  // nullptr: no number here
    // The decimal exponent of the leading non-zero digit, roughly: above 0 a number that
    // from_chars finds out of range overflowed, else it underflowed to zero.
    long magnitude = 0;
};

// [sign] digits [mark digits] [e [sign] digits], with at least one digit before the exponent;
// the mark is a point or a comma, and there is at most one.
ScannedNumber scanNumber(const char* p) noexcept
{
    ScannedNumber scanned;
    if (*p == '+' || *p == '-')
        ++p;
    long integerDigits = 0;
    long leadingFractionZeros = 0;
    bool nonZeroSeen = false;
    bool anyDigit = false;
    for (; isDigit(*p); ++p)
    {
        anyDigit = true;
        nonZeroSeen = nonZeroSeen || *p != '0';
        integerDigits += nonZeroSeen ? 1 : 0;
    }
    if (*p == '.' || *p == ',')
    {
        ++p;
        for (; isDigit(*p); ++p)
        {
            anyDigit = true;
            if (!nonZeroSeen && *p == '0')
                ++leadingFractionZeros;
            nonZeroSeen = nonZeroSeen || *p != '0';
        }
    }
    if (!anyDigit)
        return scanned;
    scanned.magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    if (*p == 'e' || *p == 'E')
    {
        const char* exponent = p + 1;
        bool negative = false;
        if (*exponent == '+' || *exponent == '-')
            negative = *exponent++ == '-';
        if (!isDigit(*exponent))
            return scanned;  // "1e" or "1e+": no exponent, so no number
        long value = 0;
        for (; isDigit(*exponent); ++exponent)
            value = std::min(value * 10 + (*exponent - '0'), 1000000L);
        scanned.magnitude += negative ? -value : value;
        p = exponent;
    }
    scanned.end = p;
    return scanned;
}

// The number at the start of text (after spaces) and where it ends; false when there is
// none or it overflows.
bool readNumberAt(const char* text, double& number, const char*& end) noexcept
{
    const char* start = skipSpaces(text);
    const ScannedNumber scanned = scanNumber(start);
    if (scanned.end == nullptr || static_cast<size_t>(scanned.end - start) > kLongestNumber)
        return false;
    // from_chars takes no plus sign and only a point as the mark.
    char copy[kLongestNumber + 1];
    const char* first = *start == '+' ? start + 1 : start;
    const size_t length = static_cast<size_t>(scanned.end - first);
    std::memcpy(copy, first, length);
    copy[length] = '\0';
    std::replace(copy, copy + length, ',', '.');
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(copy, copy + length, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        if (scanned.magnitude > 0)
            return false;
        value = 0.0;
    }
    else if (result.ec != std::errc() || result.ptr != copy + length || !std::isfinite(value))
        return false;
    number = value;
    end = scanned.end;
    return true;
}

} // namespace

bool readTypedNumber(const char* text, double& number) noexcept
{
    if (text == nullptr)
        return false;
    double value = 0.0;
    const char* end = nullptr;
    if (!readNumberAt(text, value, end) || *skipSpaces(end) != '\0')
        return false;
    number = value;
    return true;
}

bool readTypedValue(uint32_t index, const char* text, double& plain) noexcept
{
    if (index >= kParamCount || text == nullptr)
        return false;
    const ParamSpec& spec = kParamSpecs[index];
    const char* first = skipSpaces(text);
    const char* last = first + std::strlen(first);
    while (last != first && isSpace(last[-1]))
        --last;

    if (isBypassRow(index))
    {
        if (isWord(first, last, "on"))
        {
            plain = spec.maximum;
            return true;
        }
        if (isWord(first, last, "off"))
        {
            plain = spec.minimum;
            return true;
        }
    }

    double number = 0.0;
    const char* end = nullptr;
    if (!readNumberAt(first, number, end))
        return false;
    const char* unit = skipSpaces(end);
    if (unit != last && (spec.unit[0] == '\0' || !isWord(unit, last, spec.unit)))
        return false;

    if (isBypassRow(index))
    {
        plain = number > 0.5 * (static_cast<double>(spec.minimum) + spec.maximum) ? spec.maximum : spec.minimum;
        return true;
    }
    plain = std::clamp(number, static_cast<double>(spec.minimum), static_cast<double>(spec.maximum));
    return true;
}

} // namespace quorvel
