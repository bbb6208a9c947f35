#include "ui/ValueText.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quorvel::ui {
namespace {

// Writes prefix, the value with the given decimals and suffix; the result is cut to fit.
// std::to_chars rounds the exact binary value like printf does, but ignores the locale.
void formatFixed(float value, int decimals, bool withSign, const char* suffix,
                 char (&text)[kValueTextCapacity]) noexcept
{
    char* out = text;
    char* const end = text + kValueTextCapacity - 1;
    if (!std::isfinite(value))
    {
        std::strcpy(text, std::isnan(value) ? "nan" : (value > 0.0f ? "+inf" : "-inf"));
        return;
    }
    if (withSign && !std::signbit(value))
        *out++ = '+';
    const std::to_chars_result result = std::to_chars(out, end, value, std::chars_format::fixed, decimals);
    out = result.ec == std::errc() ? result.ptr : out;
    for (const char* s = suffix; *s != '\0' && out < end; ++s)
        *out++ = *s;
    *out = '\0';
}

} // namespace

void formatSignedDecibels(float value, char (&text)[kValueTextCapacity]) noexcept
{
    formatFixed(value, 1, true, "", text);
}

void formatWholeNumber(float value, char (&text)[kValueTextCapacity]) noexcept
{
    formatFixed(value, 0, false, "", text);
}

void formatMeterDecibels(float value, char (&text)[kValueTextCapacity]) noexcept
{
    formatFixed(value, 1, false, " dB", text);
}

} // namespace quorvel::ui
