// The parameters as CLAP hosts see them: id = parameter index 0 .. 13, values in each
// parameter's own unit (CLAP hosts work with plain values), the ten controls automatable,
// the bypass stepped and flagged as the host's bypass, the four meters read-only. Value
// texts carry the unit and read the same in every locale.
#pragma once

#include "plugin/ParamSpecs.hpp"

#include "clap/ext/params.h"

#include <cstddef>
#include <cstdint>

namespace quorvel::clap {

constexpr uint32_t kClapParameterCount = kParamCount;

constexpr bool isControlId(clap_id id) noexcept { return id < kControlCount; }
constexpr bool isParameterId(clap_id id) noexcept { return id < kParamCount; }

// False for an id outside 0 .. 13.
bool describeParameter(clap_id id, clap_param_info_t& info) noexcept;

// A value from the host for a control: false when it is not finite (ignored), otherwise
// limited to the range, and the bypass taken as on above the middle of its range.
bool hostValueToPlain(clap_id id, double value, float& plain) noexcept;

// What the host is told a parameter holds, in events and when it asks: the plain value within
// the declared range. The processor's meters are not limited (a hot input drives the peak
// control's reduction far above 30 dB).
double plainToHostValue(clap_id id, float plain) noexcept;

// "45.0 %", "-6.0 dB", "On"/"Off" for the bypass; false for an unknown id or a short buffer.
bool formatParamText(clap_id id, double value, char* text, size_t capacity) noexcept;
// The inverse, as both bindings read a typed value (plugin/TypedValue.hpp): a number with an
// optional exponent, a point or a single comma as its mark, and the parameter's own unit, or
// for the bypass also "On"/"Off". False for an unknown id or a text that is no value; the
// result is limited to the range.
bool parseParamText(clap_id id, const char* text, double& value) noexcept;

} // namespace quorvel::clap
