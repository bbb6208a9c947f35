// What a host's user types for a parameter, read the same way by both bindings (the CLAP
// text_to_value and the VST3 controller's value for a string): a number in the C locale's
// syntax with an optional exponent ("-6.5", "+12", ".5", "2.5e1"), or with a single comma as
// its decimal mark ("1,5", as a user in a comma locale types it), then optionally the
// parameter's own unit ("dB", "%", in any letter case), with spaces around any of it; the
// bypass also as its texts "On" and "Off". Anything else is no value and leaves the host's
// value as it is: other words, two marks, a unit of another parameter, "nan", "inf", and
// numbers beyond the double range ("1e999"). The process's locale is never consulted.
#pragma once

#include <cstdint>

namespace quorvel {

// A number alone, with the syntax above and no unit; false for anything else.
bool readTypedNumber(const char* text, double& number) noexcept;

// The value for parameter row index in its own unit, limited to the row's range; the bypass
// is 1 above the middle of its range and 0 otherwise. False for an unknown row or a text
// that is no value.
bool readTypedValue(uint32_t index, const char* text, double& plain) noexcept;

} // namespace quorvel
