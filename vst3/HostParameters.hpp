// The parameters as VST3 hosts see them: ids 0 and 1 are hidden read-only reports (buffer
// size, sample rate), id 2 the hidden program list, ids 3 to 16 the fourteen parameters of
// the table in parameter index order. Normalisation, value texts and their inverse live
// here, independent of any instance, so the component and the controller agree.
#pragma once

#include "plugin/ParamSpecs.hpp"

#include "travesty/edit_controller.h"

#include <cstddef>
#include <cstdint>

namespace quorvel::vst3 {

enum HostParamId : uint32_t
{
    kIdBufferSize = 0,
    kIdSampleRate = 1,
    kIdProgram = 2,
    kIdFirstParameter = 3,
};

constexpr uint32_t kHostParameterCount = kIdFirstParameter + kParamCount;

// Scales of the two hidden reports: normalised = value / maximum.
constexpr double kMaxBufferSize = 32768.0;
constexpr double kMaxSampleRate = 384000.0;

constexpr bool isParameterId(uint32_t id) noexcept
{
    return id >= kIdFirstParameter && id < kHostParameterCount;
}
constexpr bool isControlId(uint32_t id) noexcept
{
    return id >= kIdFirstParameter && id < kIdFirstParameter + kControlCount;
}
constexpr bool isMeterId(uint32_t id) noexcept
{
    return id >= kIdFirstParameter + kControlCount && id < kHostParameterCount;
}
constexpr uint32_t parameterIndexOf(uint32_t id) noexcept { return id - kIdFirstParameter; }
constexpr uint32_t hostIdOf(uint32_t parameterIndex) noexcept
{
    return parameterIndex + kIdFirstParameter;
}

// Program n is the entry nearest to normalised x (count - 1); out-of-range values clamp.
uint32_t programFromNormalised(double normalised) noexcept;
double normalisedFromProgram(uint32_t program) noexcept;
// A program-list value on one of its steps (within 1e-6); NaN is on none. A host that keeps
// a value between two steps shows another value than the program in force.
bool isProgramStep(double normalised) noexcept;

// Fills the host's description of the parameter with the given id (its list position
// equals its id). False for an id outside 0 .. 16.
bool describeParameter(uint32_t id, v3_param_info& info) noexcept;

// Normalised to the value in the parameter's own unit; the boolean bypass gives its maximum
// above the midpoint of its range, else its minimum.
double toPlain(uint32_t id, double normalised) noexcept;
// The value in the parameter's own unit to normalised, limited to 0 .. 1.
double toNormalised(uint32_t id, double plain) noexcept;

// The value text for a normalised value: the plain value with six decimals for the
// parameters and the two reports, the program's name for the program list. The same text
// in every locale. False for an unknown id.
bool formatValueText(uint32_t id, double normalised, char* text, size_t capacity) noexcept;
// The inverse: for the parameters a typed value as both bindings read it
// (plugin/TypedValue.hpp: a number with an optional exponent, a point or a single comma as
// its mark, the parameter's own unit; the bypass also "On"/"Off"), for the program list a
// program's name or number, for the reports a number. False when the text names no value.
bool parseValueText(uint32_t id, const char* text, double& normalised) noexcept;

} // namespace quorvel::vst3
