/*
 * Converts host parameter values between the normalised 0 to 1 scale, plain units and text, and
 * describes each parameter to the host. Three ids get rules of their own (the program and the two
 * read-only reports); the rest take range, unit and default from their row in kParamSpecs. Text
 * output runs through toPlain and text input through toNormalised, so both follow the same
 * scaling. The functions keep no state between calls and can be called in any order.
 */
#include "vst3/HostParameters.hpp"

#include "plugin/TypedValue.hpp"
#include "vst3/ComSupport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quorvel::vst3 {

namespace {

constexpr uint32_t kLastProgram = kProgramCount - 1;

// Infinities end up at 0 or 1 too, so the rounding and casts that follow get a finite number in
// range.
double clampNormalised(double normalised) noexcept
{
    if (!(normalised >= 0.0))  // also catches NaN
        return 0.0;
    return normalised > 1.0 ? 1.0 : normalised;
}

bool isBoolean(uint32_t index) noexcept { return isBypassRow(index); }

// Any id but the buffer size gets the sample rate's scale, so callers check for the two report ids
// first.
double reportScale(uint32_t id) noexcept
{
    return id == kIdBufferSize ? kMaxBufferSize : kMaxSampleRate;
}

} // namespace

// Rounds to the nearest step: if the last program were 4, 0.3 would give 1.2 and so program 1, and
// 0.4 would give 1.6 and so program 2.
uint32_t programFromNormalised(double normalised) noexcept
{
    return static_cast<uint32_t>(std::lround(clampNormalised(normalised) * kLastProgram));
}

// A number past the end counts as the last program. The comparison also keeps a list of one
// program from dividing by zero.
double normalisedFromProgram(uint32_t program) noexcept
{
    return program >= kLastProgram ? 1.0 : static_cast<double>(program) / kLastProgram;
}

// Goes to a program and back, and accepts only a value that returns almost unchanged. Values
// outside 0 to 1 fail because the trip clamps them, and NaN fails the comparison.
bool isProgramStep(double normalised) noexcept
{
    return std::fabs(normalised - normalisedFromProgram(programFromNormalised(normalised))) <= 1e-6;
}

bool describeParameter(uint32_t id, v3_param_info& info) noexcept
{
    if (id >= kHostParameterCount)
        return false;

    // Fields not set below stay zero: a step count of 0 means continuous, and the controls and
    // meters keep an empty short title.
    std::memset(&info, 0, sizeof(info));
    info.param_id = id;
    info.unit_id = 0;  // the root unit

    switch (id)
    {
    case kIdBufferSize:
        copyToUtf16(info.title, "Buffer Size", 128);
        copyToUtf16(info.short_title, "Buffer Size", 128);
        copyToUtf16(info.units, "frames", 128);
        info.flags = V3_PARAM_READ_ONLY | V3_PARAM_IS_HIDDEN;
        return true;
    case kIdSampleRate:
        copyToUtf16(info.title, "Sample Rate", 128);
        copyToUtf16(info.short_title, "Sample Rate", 128);
        copyToUtf16(info.units, "Hz", 128);
        info.flags = V3_PARAM_READ_ONLY | V3_PARAM_IS_HIDDEN;
        return true;
    case kIdProgram:
        copyToUtf16(info.title, "Current Program", 128);
        copyToUtf16(info.short_title, "Program", 128);
        // Steps are the gaps between programs, one fewer than the programs, which matches the
        // spacing of normalisedFromProgram.
        info.step_count = static_cast<int32_t>(kLastProgram);
        info.flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE
                   | V3_PARAM_IS_HIDDEN;
        return true;
    default:
        break;
    }

    const uint32_t index = parameterIndexOf(id);
    const ParamSpec& spec = kParamSpecs[index];
    copyToUtf16(info.title, spec.name, 128);
    copyToUtf16(info.units, spec.unit, 128);
    info.default_normalised_value = toNormalised(id, spec.defaultValue);
    if (spec.kind != ParamKind::Meter)
    {
        info.flags = V3_PARAM_CAN_AUTOMATE;
        if (isBoolean(index))
        {
            info.flags |= V3_PARAM_IS_BYPASS;
            info.step_count = 1;
        }
    }
    else
    {
        info.flags = V3_PARAM_READ_ONLY;
    }
    return true;
}

double toPlain(uint32_t id, double normalised) noexcept
{
    normalised = clampNormalised(normalised);
    if (id == kIdBufferSize || id == kIdSampleRate)
        return std::round(normalised * reportScale(id));
    if (id == kIdProgram)
        return programFromNormalised(normalised);
    if (!isParameterId(id))
        return 0.0;

    const uint32_t index = parameterIndexOf(id);
    const ParamSpec& spec = kParamSpecs[index];
    const double range = static_cast<double>(spec.maximum) - spec.minimum;
    const double plain = spec.minimum + normalised * range;
    // The switch has only two plain values; exactly halfway still counts as the minimum.
    if (isBoolean(index))
        return plain > spec.minimum + range * 0.5 ? spec.maximum : spec.minimum;
    return plain;
}

double toNormalised(uint32_t id, double plain) noexcept
{
    // NaN has to go before the program branch, where it would pass the comparison with 0 and reach
    // lround.
    if (std::isnan(plain))
        return 0.0;
    if (id == kIdBufferSize || id == kIdSampleRate)
        return clampNormalised(plain / reportScale(id));
    // The upper limit is applied before rounding, so a huge or infinite number cannot overflow the
    // cast.
    if (id == kIdProgram)
        return plain < 0.0 ? 0.0 : normalisedFromProgram(static_cast<uint32_t>(std::lround(
                                       std::min(plain, static_cast<double>(kLastProgram)))));
    if (!isParameterId(id))
        return 0.0;

    const ParamSpec& spec = kParamSpecs[parameterIndexOf(id)];
    const double range = static_cast<double>(spec.maximum) - spec.minimum;
    // For a range of -24 to 24, a plain -12 gives 12 / 48 = 0.25; values outside the range stop at
    // its ends.
    return clampNormalised((plain - spec.minimum) / range);
}

bool formatValueText(uint32_t id, double normalised, char* text, size_t capacity) noexcept
{
    // A capacity of 0 would make the capacity - 1 below wrap round.
    if (capacity == 0 || id >= kHostParameterCount)
        return false;
    if (id == kIdProgram)
    {
        copyText(text, kProgramNames[programFromNormalised(normalised)], capacity);
        return true;
    }

    // std::to_chars never consults the locale, unlike printf: a German host still gets a
    // point as the separator.
    const double plain = toPlain(id, normalised);
    // One byte is held back for the terminator. Six decimals are always written, so 0.5 reads
    // "0.500000"; a text that does not fit leaves an empty string and returns false.
    const auto result = std::to_chars(text, text + capacity - 1, plain, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
    {
        text[0] = '\0';
        return false;
    }
    *result.ptr = '\0';
    return true;
}

bool parseValueText(uint32_t id, const char* text, double& normalised) noexcept
{
    if (text == nullptr || id >= kHostParameterCount)
        return false;
    if (id == kIdProgram)
    {
        // Names must match exactly, including case. Other text goes on to be read as a number,
        // which toNormalised takes as a program counted from 0.
        for (uint32_t program = 0; program < kProgramCount; ++program)
            if (std::strcmp(text, kProgramNames[program]) == 0)
            {
                normalised = normalisedFromProgram(program);
                return true;
            }
    }

    double plain = 0.0;
    const bool read = isParameterId(id) ? readTypedValue(parameterIndexOf(id), text, plain)
                                        : readTypedNumber(text, plain);
    // The caller's normalised value is left untouched on failure.
    if (!read)
        return false;
    normalised = toNormalised(id, plain);
    return true;
}

} // namespace quorvel::vst3
