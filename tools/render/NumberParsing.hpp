// Numbers from the command line, read the same way whatever the process's locale is.
#pragma once

#include <optional>
#include <string_view>

namespace quorvel::render {

// A finite decimal number with nothing after it ("3", "-1.5", "+2e1"); NaN, infinity and
// trailing text give nothing. Magnitudes beyond the float range are limited to it, so
// the processor clamps them like any other value out of range.
std::optional<float> parseFiniteNumber(std::string_view text);

// A whole decimal number with nothing after it.
std::optional<long long> parseWholeNumber(std::string_view text);

} // namespace quorvel::render
