#include "tools/render/NumberParsing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel::render {

namespace {

// from_chars takes no leading plus sign; people type one for gains ("+3").
std::string_view withoutPlusSign(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<float> parseFiniteNumber(std::string_view text)
{
    text = withoutPlusSign(text);
    if (text.empty())
        return std::nullopt;

    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (next != end)
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
    {
        // Beyond a double ("1e999", "1e-999"): still a number, so it goes to the clamp as
        // the largest float of its sign, or as zero when it underflowed.
        const size_t exponent = text.find_first_of("eE");
        if (exponent != std::string_view::npos && text[exponent + 1] == '-')
            return 0.0f;
        const float largest = std::numeric_limits<float>::max();
        return text.front() == '-' ? -largest : largest;
    }
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;

    const double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -limit, limit));
}

std::optional<long long> parseWholeNumber(std::string_view text)
{
    text = withoutPlusSign(text);
    if (text.empty())
        return std::nullopt;

    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (next != end || error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace quorvel::render
