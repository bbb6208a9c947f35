// Where everything sits on the editor's fixed 960 x 640 logical canvas: the knob layout, the
// click areas, the palette and the texts that depend on state. Drawing and pointer handling
// both read these, so a knob is always hit where it is drawn.
#pragma once

#include "ui/EditorTables.hpp"
#include "ui/WindowSize.hpp"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace quorvel::ui {

constexpr float kCanvasWidth = 960.0f;
constexpr float kCanvasHeight = 640.0f;

struct KnobSpec
{
    int32_t param;
    float x;
    float y;
    float radius;
    const char* label;
};

// Drawn and hit-tested in this order: the main knob, two rows of three, input and output.
constexpr KnobSpec kKnobLayout[] = {
    {kParamImprove, 250.0f, 291.0f, 75.0f, "MEJORAR"},
    {kParamLow, 492.0f, 235.0f, 35.0f, "GRAVES FIRMES"},
    {kParamPunch, 640.0f, 235.0f, 35.0f, "PEGADA"},
    {kParamClean, 788.0f, 235.0f, 35.0f, "LIMPIEZA"},
    {kParamDefinition, 492.0f, 375.0f, 35.0f, "DEFINICION"},
    {kParamCharacter, 640.0f, 375.0f, 35.0f, "CARACTER"},
    {kParamMix, 788.0f, 375.0f, 35.0f, "MEZCLA"},
    {kParamInput, 170.0f, 507.0f, 26.0f, "ENTRADA"},
    {kParamOutput, 790.0f, 507.0f, 26.0f, "SALIDA"},
};

constexpr int kKnobCount = static_cast<int>(std::size(kKnobLayout));

// A knob reacts a little outside its ring, so thin rings are easy to grab.
constexpr float kKnobHitMargin = 12.0f;
// Knobs with a larger ring are drawn in the large style.
constexpr float kLargeKnobRadius = 50.0f;

struct Area
{
    float left;
    float top;
    float width;
    float height;

    // Inclusive on all four edges, rounded corners included.
    constexpr bool contains(float x, float y) const noexcept
    {
        return x >= left && x <= left + width && y >= top && y <= top + height;
    }
};

constexpr Area kProgramBar = {47.0f, 133.0f, 665.0f, 32.0f};
constexpr Area kBypassButton = {735.0f, 133.0f, 176.0f, 32.0f};

// 180 logical units of vertical drag span a parameter's whole range; a wheel notch moves
// one hundredth of it.
constexpr float kDragSpan = 180.0f;
constexpr float kWheelStep = 0.01f;

// Kit mouse button numbers on X11: 1 left, 2 right, 3 middle.
constexpr uint32_t kPrimaryButton = 1;
constexpr uint32_t kResetButton = 3;

struct Rgb
{
    int red;
    int green;
    int blue;
};

namespace palette {
constexpr Rgb kText = {231, 233, 237};
constexpr Rgb kMuted = {133, 143, 153};
constexpr Rgb kAccent = {190, 237, 150};
constexpr Rgb kBackground = {12, 15, 19};
constexpr Rgb kMainPanel = {18, 22, 27};
constexpr Rgb kStrongSeparator = {48, 54, 61};
constexpr Rgb kSoftSeparator = {38, 45, 51};
constexpr Rgb kBarFill = {28, 34, 40};
constexpr Rgb kActiveButton = {37, 47, 39};
constexpr Rgb kBypassedButton = {83, 49, 44};
constexpr Rgb kHeroPanel = {21, 27, 32};
constexpr Rgb kKnobTrack = {43, 49, 54};
constexpr Rgb kKnobBodyTop = {46, 51, 57};
constexpr Rgb kKnobBodyBottom = {19, 23, 28};
constexpr Rgb kKnobRim = {60, 67, 75};
constexpr Rgb kMeterTrack = {36, 42, 47};
constexpr Rgb kMeterHot = {243, 128, 102};
constexpr Rgb kMarkLight = {249, 250, 251};
constexpr Rgb kUpperMarkShade = {116, 125, 137};
constexpr Rgb kLowerMarkShade = {109, 117, 126};
} // namespace palette

// The help line for each knob; the input knob and no knob share the general line.
constexpr const char* kGeneralHelp = "Bus instrumental > Hestran > exporta WAV. Solo beat; no necesita voces.";

struct HelpLine
{
    ParamIndex param;
    const char* text;
};

constexpr HelpLine kHelpLines[] = {
    {kParamImprove, "MEJORAR: coordina el tratamiento del beat. Empieza suave; compara a volumen similar."},
    {kParamLow, "GRAVES FIRMES: reduce acumulacion de graves del conjunto. No separa kick y 808."},
    {kParamPunch, "PEGADA: realza ataques con un limite moderado. Reduce si la bateria queda agresiva."},
    {kParamClean, "LIMPIEZA: controla medios bajos densos y agudos dominantes mediante deteccion por bandas."},
    {kParamDefinition, "DEFINICION: presencia moderada para el detalle de la instrumental. Reduce si queda agresiva."},
    {kParamCharacter, "CARACTER: color suave en graves. No es reverb ni un maximizador de volumen."},
    {kParamMix, "MEZCLA: original / procesado. El margen de -6 dBFS se aplica solo a la senal procesada."},
    {kParamOutput, "SALIDA: ajuste previo al control de picos a -6 dBFS. No es un limitador true-peak."},
    {kParamInput, kGeneralHelp},
};

inline const char* helpTextFor(int32_t hoverParam) noexcept
{
    for (const HelpLine& line : kHelpLines)
        if (static_cast<int32_t>(line.param) == hoverParam)
            return line.text;
    return kGeneralHelp;
}

namespace layout_checks {

constexpr bool knobsAreDistinctControls() noexcept
{
    for (int i = 0; i < kKnobCount; ++i)
    {
        if (!isRowOfKind(static_cast<uint32_t>(kKnobLayout[i].param), ParamKind::Control))
            return false;
        for (int j = 0; j < i; ++j)
            if (kKnobLayout[j].param == kKnobLayout[i].param)
                return false;
    }
    return true;
}

constexpr bool everyKnobHasAHelpLine() noexcept
{
    for (const KnobSpec& knob : kKnobLayout)
    {
        bool found = false;
        for (const HelpLine& line : kHelpLines)
            found = found || static_cast<int32_t>(line.param) == knob.param;
        if (!found)
            return false;
    }
    return true;
}

} // namespace layout_checks

static_assert(static_cast<uint32_t>(kKnobCount) == countRowsOfKind(ParamKind::Control),
              "one knob per control row (the bypass row is the button)");
static_assert(layout_checks::knobsAreDistinctControls(), "each knob shows a different control row");
static_assert(std::size(kHelpLines) == std::size(kKnobLayout) && layout_checks::everyKnobHasAHelpLine(),
              "one help line per knob");

// A pointer position in window pixels on the logical canvas, in 32-bit floats: converted,
// then multiplied, then divided. False while the window has no area (or the position is not
// finite), when no position can be mapped and the event must be ignored.
inline bool pixelsToCanvas(double x, double y, uint32_t width, uint32_t height, float& canvasX,
                           float& canvasY) noexcept
{
    if (width == 0 || height == 0)
        return false;
    canvasX = static_cast<float>(x) * kCanvasWidth / static_cast<float>(width);
    canvasY = static_cast<float>(y) * kCanvasHeight / static_cast<float>(height);
    return std::isfinite(canvasX) && std::isfinite(canvasY);
}

} // namespace quorvel::ui
