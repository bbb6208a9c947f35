// The parameter and factory-program tables. Every other place reads these: the processor's
// parameter descriptions and clamps, both bindings' host views, the renderer's --set, the
// tests; the editor keeps an equal copy (checked at compile time in TablesAgree.cpp). The
// symbols and host ids are keys in saved projects and must never change.
//
// Adding a row: a name in ParamIndex, a row here and in ui/EditorTables.hpp, and, for a
// control, a value in every factory program, an engine field, a knob with its help line; the
// static_asserts below and beside each of those tables fail until every one of them is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace quorvel {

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

// What a row is to a host: a control it writes, the one control that is the host's bypass,
// or a meter the processor writes after each block.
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
    // The id hosts save automation and values under: the CLAP id, and the VST3 id after the
    // binding's own reports. Equal to the row's position, so ids stay dense.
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

constexpr uint32_t countRowsOfKind(ParamKind kind) noexcept
{
    uint32_t count = 0;
    for (const ParamSpec& spec : kParamSpecs)
        count += spec.kind == kind ? 1u : 0u;
    return count;
}

// Indices below this are the user's controls (the bypass among them); the rest are meters.
constexpr uint32_t kControlCount = kParamCount - countRowsOfKind(ParamKind::Meter);
constexpr uint32_t kMeterCount = countRowsOfKind(ParamKind::Meter);

constexpr bool isMeterRow(uint32_t index) noexcept
{
    return index < kParamCount && kParamSpecs[index].kind == ParamKind::Meter;
}
constexpr bool isBypassRow(uint32_t index) noexcept
{
    return index < kParamCount && kParamSpecs[index].kind == ParamKind::Bypass;
}

namespace table_checks {

constexpr bool rowsInEnumOrder() noexcept
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        if (kParamSpecs[i].index != i || kParamSpecs[i].hostId != i)
            return false;
    return true;
}

constexpr bool controlsBeforeMeters() noexcept
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        if ((kParamSpecs[i].kind == ParamKind::Meter) != (i >= kControlCount))
            return false;
    return true;
}

} // namespace table_checks

static_assert(std::size(kParamSpecs) == kParamCount, "one row per name in ParamIndex");
static_assert(table_checks::rowsInEnumOrder(),
              "row i is named by the enum's i-th name and has host id i");
static_assert(table_checks::controlsBeforeMeters(), "every control row comes before the first meter");
static_assert(countRowsOfKind(ParamKind::Bypass) == 1 && kParamSpecs[kParamBypass].kind == ParamKind::Bypass,
              "one bypass row, the one named kParamBypass");

constexpr uint32_t kProgramCount = 5;

// One value per control for a factory program, in row order; a row with a missing or an
// extra value does not compile (a plain array would fill the missing ones with zeros).
struct ProgramRow
{
    float values[kControlCount];

    // Read as the plain row it replaces: kFactoryPrograms[program][index].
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

} // namespace quorvel
