// The editor's own read-only copies of the parameter and factory-program tables. The editor
// never sees the processor: when the host picks a program it learns only the number and
// shows the values from here, so these rows must stay equal to the processor's
// (plugin/TablesAgree.cpp checks that at compile time, tests/ui/TablesTest.cpp again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace quorvel::ui {

enum ParamIndex : uint32_t
{
    kParamInput = 0,
    kParamImprove,
    kParamLow,
    kParamPunch,
    kParamClean,
    kParamDefinition,
    kParamCharacter,
    kParamMix,
    kParamOutput,
    kParamBypass,
    kParamInPeak,
    kParamOutPeak,
    kParamPeakGr,
    kParamLowGr,
    kParamCount
};

// A knob for each control row, the bypass button for the bypass row, a meter bar for each
// meter row.
enum class ParamKind : uint8_t
{
    Control,
    Bypass,
    Meter,
};

struct ParamSpec
{
    ParamIndex index;
    ParamKind kind;
    uint32_t hostId;
    const char* name;
    const char* symbol;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
};

constexpr ParamSpec kParamSpecs[] = {
    {kParamInput, ParamKind::Control, 0, "Entrada", "input", "dB", -18.0f, 18.0f, 0.0f},
    {kParamImprove, ParamKind::Control, 1, "Mejorar", "improve", "%", 0.0f, 100.0f, 45.0f},
    {kParamLow, ParamKind::Control, 2, "Graves firmes", "low", "%", 0.0f, 100.0f, 35.0f},
    {kParamPunch, ParamKind::Control, 3, "Pegada", "punch", "%", 0.0f, 100.0f, 25.0f},
    {kParamClean, ParamKind::Control, 4, "Limpieza", "clean", "%", 0.0f, 100.0f, 35.0f},
    {kParamDefinition, ParamKind::Control, 5, "Definicion", "definition", "%", 0.0f, 100.0f, 0.0f},
    {kParamCharacter, ParamKind::Control, 6, "Caracter", "character", "%", 0.0f, 100.0f, 15.0f},
    {kParamMix, ParamKind::Control, 7, "Original / efecto", "mix", "%", 0.0f, 100.0f, 100.0f},
    {kParamOutput, ParamKind::Control, 8, "Salida", "output", "dB", -24.0f, 6.0f, 0.0f},
    {kParamBypass, ParamKind::Bypass, 9, "Bypass", "bypass", "", 0.0f, 1.0f, 0.0f},
    {kParamInPeak, ParamKind::Meter, 10, "Entrada pico", "in_peak", "dB", -90.0f, 12.0f, -90.0f},
    {kParamOutPeak, ParamKind::Meter, 11, "Salida pico", "out_peak", "dB", -90.0f, 12.0f, -90.0f},
    {kParamPeakGr, ParamKind::Meter, 12, "Control de picos", "peak_gr", "dB", 0.0f, 30.0f, 0.0f},
    {kParamLowGr, ParamKind::Meter, 13, "Control graves", "low_gr", "dB", 0.0f, 12.0f, 0.0f},
};

static_assert(std::size(kParamSpecs) == kParamCount, "one row per name in ParamIndex");

constexpr uint32_t countRowsOfKind(ParamKind kind) noexcept
{
    uint32_t count = 0;
    for (const ParamSpec& spec : kParamSpecs)
        count += spec.kind == kind ? 1u : 0u;
    return count;
}

// Indices below this are the user's controls; the rest are meter readings.
constexpr uint32_t kControlCount = kParamCount - countRowsOfKind(ParamKind::Meter);
constexpr uint32_t kProgramCount = 5;

constexpr bool isRowOfKind(uint32_t index, ParamKind kind) noexcept
{
    return index < kParamCount && kParamSpecs[index].kind == kind;
}

// One value per control for a factory program; a missing or an extra value does not compile.
struct ProgramRow
{
    float values[kControlCount];

    constexpr operator const float*() const noexcept { return values; }
};

template <typename... Values>
constexpr ProgramRow programRow(Values... values) noexcept
{
    static_assert(sizeof...(Values) == kControlCount, "a factory program gives one value per control row");
    return ProgramRow{{static_cast<float>(values)...}};
}

// Program 0 equals the defaults.
constexpr ProgramRow kFactoryPrograms[] = {
    programRow(0.0f, 45.0f, 35.0f, 25.0f, 35.0f, 0.0f, 15.0f, 100.0f, 0.0f, 0.0f),
    programRow(0.0f, 55.0f, 65.0f, 20.0f, 30.0f, 0.0f, 20.0f, 100.0f, 0.0f, 0.0f),
    programRow(0.0f, 50.0f, 25.0f, 55.0f, 25.0f, 0.0f, 15.0f, 100.0f, 0.0f, 0.0f),
    programRow(0.0f, 20.0f, 15.0f, 10.0f, 15.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f),
    programRow(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 1.0f),
};

constexpr const char* kProgramNames[] = {
    "01 - Instrumental equilibrada",
    "02 - Graves y 808",
    "03 - Bateria con pegada",
    "04 - Beat ya procesado",
    "05 - Referencia original",
};

static_assert(std::size(kFactoryPrograms) == kProgramCount && std::size(kProgramNames) == kProgramCount,
              "one value row and one name per factory program");

// The value limited first to at most the parameter's maximum, then to at least its minimum.
// Callers pass finite values only.
constexpr float limitToRange(uint32_t index, float value) noexcept
{
    const ParamSpec& spec = kParamSpecs[index];
    const float upper = value < spec.maximum ? value : spec.maximum;
    return upper > spec.minimum ? upper : spec.minimum;
}

} // namespace quorvel::ui
