/*
 * Stands between the processor's plain floats and a CLAP host's doubles, descriptions and texts.
 * Host values pass through hostValueToPlain before they are set on the processor; meter values
 * leave through plainToHostValue. Typed text and display text take their own pair, parseParamText
 * and formatParamText. Each of these checks the id before kParamSpecs is indexed with it, and
 * nothing here keeps state between calls.
 */
#include "clap/ParamView.hpp"

#include "plugin/TypedValue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quorvel::clap {

namespace {

// Cuts a text that does not fit and still terminates it: "Bypass" into 4 bytes gives "Byp".
void copyText(char* target, size_t capacity, const char* text) noexcept
{
    if (capacity == 0)
        return;
    const size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(target, text, length);
    target[length] = '\0';
}

// Indexes the table unchecked, so the caller must have tested the id.
float clampToRange(clap_id id, double value) noexcept
{
    const ParamSpec& spec = kParamSpecs[id];
    return static_cast<float>(std::max<double>(spec.minimum, std::min<double>(value, spec.maximum)));
}

} // namespace

bool describeParameter(clap_id id, clap_param_info_t& info) noexcept
{
    if (!isParameterId(id))
        return false;
    const ParamSpec& spec = kParamSpecs[id];
    info = {};
    info.id = id;
    // Tested before isControlId, which is true for the bypass as well and would leave it without
    // the stepped and bypass flags.
    if (id == kParamBypass)
        info.flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
    else if (isControlId(id))
        info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    else
        info.flags = CLAP_PARAM_IS_READONLY;
    info.cookie = nullptr;
    copyText(info.name, sizeof(info.name), spec.name);
    copyText(info.module, sizeof(info.module), "");
    info.min_value = spec.minimum;
    info.max_value = spec.maximum;
    info.default_value = spec.defaultValue;
    return true;
}

bool hostValueToPlain(clap_id id, double value, float& plain) noexcept
{
    if (!isControlId(id) || !std::isfinite(value))
        return false;
    if (id == kParamBypass)
    {
        const ParamSpec& spec = kParamSpecs[id];
        // The middle itself counts as off: in a range of 0 to 1, 0.5 gives 0 and 0.51 gives 1.
        plain = value > 0.5 * (spec.minimum + spec.maximum) ? spec.maximum : spec.minimum;
        return true;
    }
    plain = clampToRange(id, value);
    return true;
}

double plainToHostValue(clap_id id, float plain) noexcept
{
    if (!isParameterId(id))
        return 0.0;
    const ParamSpec& spec = kParamSpecs[id];
    // The order of the arguments matters for NaN: both comparisons are false, so the result is the
    // minimum and the host never gets NaN.
    return std::max<double>(spec.minimum, std::min<double>(plain, spec.maximum));
}

bool formatParamText(clap_id id, double value, char* text, size_t capacity) noexcept
{
    if (!isParameterId(id) || text == nullptr || capacity == 0)
        return false;
    // Comes before the finite test, so a NaN bypass reads "Off" and not "-".
    if (id == kParamBypass)
    {
        copyText(text, capacity, value > 0.5 ? "On" : "Off");
        return true;
    }
    if (!std::isfinite(value))
    {
        copyText(text, capacity, "-");
        return true;
    }
    // One decimal: the smallest step a knob drag gives at the editor's resolution. The sign
    // of a value that rounds to zero is dropped ("-0.0" would read as a cut).
    const double rounded = std::round(value * 10.0) / 10.0;
    char number[32];
    // to_chars ignores the locale and writes no terminator, so one byte is held back for it. 44.96
    // becomes "45.0"; a value too long for the 31 characters left, such as 1e300, makes the call
    // fail.
    const auto result = std::to_chars(number, number + sizeof(number) - 1, rounded == 0.0 ? 0.0 : rounded,
                                      std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return false;
    *result.ptr = '\0';
    const char* unit = kParamSpecs[id].unit;
    const size_t numberLength = static_cast<size_t>(result.ptr - number);
    const size_t unitLength = std::strlen(unit);
    // Counts the space before the unit and the terminator: "45.0 %" needs 4 + 2 + 1 = 7 bytes.
    // Nothing is written to text when it is too short.
    if (numberLength + (unitLength > 0 ? unitLength + 1 : 0) + 1 > capacity)
        return false;
    std::memcpy(text, number, numberLength);
    size_t length = numberLength;
    if (unitLength > 0)
    {
        text[length++] = ' ';
        std::memcpy(text + length, unit, unitLength);
        length += unitLength;
    }
    text[length] = '\0';
    return true;
}

bool parseParamText(clap_id id, const char* text, double& value) noexcept
{
    return isParameterId(id) && readTypedValue(id, text, value);
}

} // namespace quorvel::clap
