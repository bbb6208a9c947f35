// The editor's own read-only copies of the parameter and factory-program tables. The editor
// never sees the processor: when the host picks a program it learns only the number and
// shows the values from here, so these rows must stay equal to the processor's (a test
// compares them value for value).
#pragma once

#include <cstdint>

namespace quorvel::ui {

struct ParamSpec
{
    const char* name;
    const char* symbol;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
};

constexpr uint32_t kParamCount = 14;
// Indices below this are the user's controls; the rest are meter readings.
constexpr uint32_t kControlCount = 10;
constexpr uint32_t kProgramCount = 5;

constexpr uint32_t kParamInput = 0;
constexpr uint32_t kParamImprove = 1;
constexpr uint32_t kParamOutput = 8;
constexpr uint32_t kParamBypass = 9;
constexpr uint32_t kParamInPeak = 10;
constexpr uint32_t kParamOutPeak = 11;
constexpr uint32_t kParamPeakGr = 12;
constexpr uint32_t kParamLowGr = 13;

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

// The value limited first to at most the parameter's maximum, then to at least its minimum.
// Callers pass finite values only.
constexpr float limitToRange(uint32_t index, float value) noexcept
{
    const ParamSpec& spec = kParamSpecs[index];
    const float upper = value < spec.maximum ? value : spec.maximum;
    return upper > spec.minimum ? upper : spec.minimum;
}

} // namespace quorvel::ui
