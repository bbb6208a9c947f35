// The parameter and factory-program tables. Every other place reads these: the processor's
// parameter descriptions and clamps, the renderer's --set, the tests. The symbols are keys
// in saved projects and must never change.
#pragma once

#include <cstdint>

namespace quorvel {

struct ParamSpec
{
    const char* name;
    const char* symbol;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
};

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

// Indices below this are the user's controls; the rest are meters written after each block.
constexpr uint32_t kControlCount = kParamInPeak;

constexpr ParamSpec kParamSpecs[kParamCount] = {
    {"Entrada", "input", "dB", -18.0f, 18.0f, 0.0f},
    {"Mejorar", "improve", "%", 0.0f, 100.0f, 45.0f},
    {"Graves firmes", "low", "%", 0.0f, 100.0f, 35.0f},
    {"Pegada", "punch", "%", 0.0f, 100.0f, 25.0f},
    {"Limpieza", "clean", "%", 0.0f, 100.0f, 35.0f},
    {"Definicion", "definition", "%", 0.0f, 100.0f, 0.0f},
    {"Caracter", "character", "%", 0.0f, 100.0f, 15.0f},
    {"Original / efecto", "mix", "%", 0.0f, 100.0f, 100.0f},
    {"Salida", "output", "dB", -24.0f, 6.0f, 0.0f},
    {"Bypass", "bypass", "", 0.0f, 1.0f, 0.0f},
    {"Entrada pico", "in_peak", "dB", -90.0f, 12.0f, -90.0f},
    {"Salida pico", "out_peak", "dB", -90.0f, 12.0f, -90.0f},
    {"Control de picos", "peak_gr", "dB", 0.0f, 30.0f, 0.0f},
    {"Control graves", "low_gr", "dB", 0.0f, 12.0f, 0.0f},
};

constexpr uint32_t kProgramCount = 5;

// Values of parameters 0 .. 9 for each factory program; program 0 equals the defaults.
constexpr float kFactoryPrograms[kProgramCount][kControlCount] = {
    {0.0f, 45.0f, 35.0f, 25.0f, 35.0f, 0.0f, 15.0f, 100.0f, 0.0f, 0.0f},
    {0.0f, 55.0f, 65.0f, 20.0f, 30.0f, 0.0f, 20.0f, 100.0f, 0.0f, 0.0f},
    {0.0f, 50.0f, 25.0f, 55.0f, 25.0f, 0.0f, 15.0f, 100.0f, 0.0f, 0.0f},
    {0.0f, 20.0f, 15.0f, 10.0f, 15.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 1.0f},
};

constexpr const char* kProgramNames[kProgramCount] = {
    "01 - Instrumental equilibrada",
    "02 - Graves y 808",
    "03 - Bateria con pegada",
    "04 - Beat ya procesado",
    "05 - Referencia original",
};

} // namespace quorvel
