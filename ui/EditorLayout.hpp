// Where everything sits on the editor's fixed 960 x 640 logical canvas: the knob layout, the
// click areas, the palette and the texts that depend on state. Drawing and pointer handling
// both read these, so a knob is always hit where it is drawn.
#pragma once

#include <cmath>
#include <cstdint>

namespace quorvel::ui {

constexpr float kCanvasWidth = 960.0f;
constexpr float kCanvasHeight = 640.0f;

// The window the kit opens at a scale factor of 1, and the smallest one the host may make.
constexpr uint32_t kDefaultWidth = 780;
constexpr uint32_t kDefaultHeight = 520;
constexpr double kMinimumWidth = 600.0;
constexpr double kMinimumHeight = 400.0;

struct KnobSpec
{
    int32_t param;
    float x;
    float y;
    float radius;
    const char* label;
};

constexpr int kKnobCount = 9;

// Drawn and hit-tested in this order: the main knob, two rows of three, input and output.
constexpr KnobSpec kKnobLayout[kKnobCount] = {
    {1, 250.0f, 291.0f, 75.0f, "MEJORAR"},
    {2, 492.0f, 235.0f, 35.0f, "GRAVES FIRMES"},
    {3, 640.0f, 235.0f, 35.0f, "PEGADA"},
    {4, 788.0f, 235.0f, 35.0f, "LIMPIEZA"},
    {5, 492.0f, 375.0f, 35.0f, "DEFINICION"},
    {6, 640.0f, 375.0f, 35.0f, "CARACTER"},
    {7, 788.0f, 375.0f, 35.0f, "MEZCLA"},
    {0, 170.0f, 507.0f, 26.0f, "ENTRADA"},
    {8, 790.0f, 507.0f, 26.0f, "SALIDA"},
};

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

// The help line for the knob under the pointer; the input knob and no knob share the
// general line.
inline const char* helpTextFor(int32_t hoverParam) noexcept
{
    switch (hoverParam)
    {
    case 1: return "MEJORAR: coordina el tratamiento del beat. Empieza suave; compara a volumen similar.";
    case 2: return "GRAVES FIRMES: reduce acumulacion de graves del conjunto. No separa kick y 808.";
    case 3: return "PEGADA: realza ataques con un limite moderado. Reduce si la bateria queda agresiva.";
    case 4: return "LIMPIEZA: controla medios bajos densos y agudos dominantes mediante deteccion por bandas.";
    case 5: return "DEFINICION: presencia moderada para el detalle de la instrumental. Reduce si queda agresiva.";
    case 6: return "CARACTER: color suave en graves. No es reverb ni un maximizador de volumen.";
    case 7: return "MEZCLA: original / procesado. El margen de -6 dBFS se aplica solo a la senal procesada.";
    case 8: return "SALIDA: ajuste previo al control de picos a -6 dBFS. No es un limitador true-peak.";
    default: return "Bus instrumental > Hestran > exporta WAV. Solo beat; no necesita voces.";
    }
}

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

// Hosts and environments can hand over any scale factor; outside this range the window
// would be unusable or its size would overflow, and NaN would poison every position.
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 4.0;

inline double usableScaleFactor(double scale) noexcept
{
    if (!std::isfinite(scale))
        return 1.0;
    return scale < kSmallestScale ? kSmallestScale : (scale > kLargestScale ? kLargestScale : scale);
}

struct PixelSize
{
    uint32_t width;
    uint32_t height;
};

// The smallest window for a scale factor, truncated to whole pixels.
inline PixelSize minimumSizeFor(double scale) noexcept
{
    const double s = usableScaleFactor(scale);
    return {static_cast<uint32_t>(kMinimumWidth * s), static_cast<uint32_t>(kMinimumHeight * s)};
}

} // namespace quorvel::ui
