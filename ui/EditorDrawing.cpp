// The whole window, painted from the members on every draw in a fixed order: later elements
// cover earlier ones. Nothing is cached and nothing is written here.
#include "plugin/Identity.hpp"
#include "ui/QuorvelUI.hpp"
#include "ui/ValueText.hpp"

#include "src/nanovg/nanovg.h"

#include <cmath>
#include <iterator>

START_NAMESPACE_DISTRHO

using namespace quorvel::ui;

namespace {

constexpr const char* kFontName = "__dpf_dejavusans_ttf__";

// Each alignment centres text vertically, so the y given to label() is the middle of the line, not
// its baseline.
constexpr int kAlignLeft = NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE;
constexpr int kAlignCenter = NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE;
constexpr int kAlignRight = NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE;

// The track opens at the bottom: from lower left (3/4 pi) over the top to lower right.
constexpr float kArcStart = 2.3561945f;
// 9/4 pi rather than 1/4 pi, so the end stays greater than the start and a value's angle is simply
// start plus a share of the sweep. The sweep is 3/2 pi, which must remain end minus start.
constexpr float kArcEnd = 7.0685835f;
constexpr float kArcSweep = 4.712389f;

// Level bars are empty at -60 dB and full at 0 dB; above -0.5 dB they change colour.
constexpr float kLevelMeterFloor = -60.0f;
constexpr float kHotLevel = -0.5f;
// Decibels of reduction that fill a bar. A reading of 12, the maximum of the kParamLowGr row,
// reaches two thirds of it.
constexpr float kFullReduction = 18.0f;

Color colorOf(const Rgb& rgb) noexcept
{
    return Color(rgb.red, rgb.green, rgb.blue);
}

void panel(NanoVG& vg, float x, float y, float w, float h, float r, const Color& color)
{
    vg.beginPath();
    vg.roundedRect(x, y, w, h, r);
    vg.fillColor(color);
    vg.fill();
}

// The main panel covers the background but for its 18-unit margin and its rounded corners,
// with a soft edge that blends over the background (one window pixel: at most 1.6 units at
// the smallest size). Filling only what shows of the background, bands along the edges a
// little deeper than the margin and squares a little larger than the corners, gives the same
// pixels as filling the whole canvas with a tenth of the area, and area is most of a draw's
// cost under a software renderer. The pieces have hard edges: where they overlap each pixel
// is written at full opacity, as by one fill.
constexpr float kMarginBand = 20.0f;
// Both sizes follow from the main panel and must change with it: 18 + 2 = 20 for the margin, and
// 18 + 18 + 2 = 38 for the margin plus the corner radius. The 2 extra units cover the soft edge.
constexpr float kCornerSquare = 38.0f;

void background(NanoVG& vg, const Color& color)
{
    constexpr float kW = kCanvasWidth;
    constexpr float kH = kCanvasHeight;
    constexpr float kB = kMarginBand;
    constexpr float kC = kCornerSquare;
    // The side bands start below the top band and stop above the bottom one, so they are 640 - 40
    // = 600 units high. Only the corner squares overlap other pieces.
    static constexpr float kPieces[][4] = {
        {0.0f, 0.0f, kW, kB},
        {0.0f, kH - kB, kW, kB},
        {0.0f, kB, kB, kH - 2.0f * kB},
        {kW - kB, kB, kB, kH - 2.0f * kB},
        {0.0f, 0.0f, kC, kC},
        {kW - kC, 0.0f, kC, kC},
        {0.0f, kH - kC, kC, kC},
        {kW - kC, kH - kC, kC, kC},
    };

    vg.save();
    // Edge smoothing is part of the saved NanoVG state, so restore() turns it back on for
    // everything drawn afterwards.
    nvgShapeAntiAlias(vg.getContext(), 0);
    vg.fillColor(color);
    for (const auto& piece : kPieces)
    {
        // A new path for each piece keeps every fill a single convex shape, which NanoVG draws
        // without a stencil pass.
        vg.beginPath();
        vg.rect(piece[0], piece[1], piece[2], piece[3]);
        vg.fill();
    }
    vg.restore();
}

void rule(NanoVG& vg, float x1, float x2, float y, const Color& color)
{
    vg.beginPath();
    vg.moveTo(x1, y);
    vg.lineTo(x2, y);
    vg.strokeColor(color);
    vg.strokeWidth(1.0f);
    vg.stroke();
}

// Sets size, colour and alignment on each call, but relies on the font face that onNanoDisplay()
// chose. The changed text state stays behind for the next caller.
void label(NanoVG& vg, float x, float y, float size, const Color& color, int align, const char* text)
{
    vg.fontSize(size);
    vg.fillColor(color);
    vg.textAlign(align);
    vg.text(x, y, text, nullptr);
}

// Kind 0 is a level, measured up from the floor; any other kind is an amount of reduction,
// measured up from zero. The param indexes fValues.
struct MeterRow
{
    const char* label;
    int kind;
    float x;
    float y;
    float width;
    uint32_t param;
};

constexpr MeterRow kMeters[] = {
    {"ENTRADA", 0, 260.0f, 487.0f, 190.0f, kParamInPeak},
    {"SALIDA", 0, 490.0f, 487.0f, 190.0f, kParamOutPeak},
    {"CONTROL PICOS", 1, 260.0f, 535.0f, 190.0f, kParamPeakGr},
    {"CONTROL GRAVES", 1, 490.0f, 535.0f, 190.0f, kParamLowGr},
};

// Comparing each row only with the rows before it still covers every pair.
constexpr bool metersAreDistinctMeterRows() noexcept
{
    for (size_t i = 0; i < std::size(kMeters); ++i)
    {
        if (!isRowOfKind(kMeters[i].param, ParamKind::Meter))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (kMeters[j].param == kMeters[i].param)
                return false;
    }
    return true;
}

// Equal counts, no repeats and only meter rows together mean that each meter parameter has exactly
// one bar. Adding a meter parameter without a bar stops the build.
static_assert(std::size(kMeters) == countRowsOfKind(ParamKind::Meter) && metersAreDistinctMeterRows(),
              "one meter bar per meter row");

} // namespace

void QuorvelUI::onNanoDisplay()
{
    save();
    // From here on all coordinates are canvas units: a 1920 x 1280 window scales both axes by 2.
    // The axes scale separately, so a window of other proportions stretches the picture, and
    // pixelsToCanvas() undoes exactly that for the pointer.
    scale(static_cast<float>(getWidth()) / kCanvasWidth, static_cast<float>(getHeight()) / kCanvasHeight);
    fontFace(kFontName);

    // This leaves the middle of the canvas unpainted, so the main panel has to follow and cover
    // it.
    background(*this, colorOf(palette::kBackground));
    panel(*this, 18.0f, 18.0f, 924.0f, 604.0f, 18.0f, colorOf(palette::kMainPanel));

    drawBrandMark(53.0f, 34.0f);
    label(*this, 112.0f, 57.0f, 28.0f, fTextColor, kAlignLeft, "Quorvel");
    label(*this, 113.0f, 83.0f, 9.0f, fMutedColor, kAlignLeft, "INSTRUMENTAL PROCESSOR");
    label(*this, 910.0f, 50.0f, 17.0f, fTextColor, kAlignRight, "HESTRAN");
    label(*this, 910.0f, 75.0f, 10.0f, fMutedColor, kAlignRight, HESTRAN_VERSION_TEXT " / BETA");
    rule(*this, 45.0f, 915.0f, 113.0f, colorOf(palette::kStrongSeparator));

    panel(*this, kProgramBar.left, kProgramBar.top, kProgramBar.width, kProgramBar.height, 6.0f,
          colorOf(palette::kBarFill));
    // fProgram is used as an index unchecked and must stay within 0 to kProgramCount - 1; the
    // click on the program bar wraps it with a modulo.
    label(*this, 62.0f, 149.0f, 12.0f, fTextColor, kAlignLeft, kProgramNames[fProgram]);
    label(*this, 691.0f, 149.0f, 17.0f, fAccentColor, kAlignCenter, ">");

    // The same 0.5 threshold as in onMouse(), so a click always flips the state shown here.
    const bool bypassed = fValues[kParamBypass] > 0.5f;
    panel(*this, kBypassButton.left, kBypassButton.top, kBypassButton.width, kBypassButton.height, 6.0f,
          colorOf(bypassed ? palette::kBypassedButton : palette::kActiveButton));
    if (bypassed)
        label(*this, 823.0f, 149.0f, 11.0f, fTextColor, kAlignCenter, "BYPASS / ORIGINAL");
    else
        label(*this, 823.0f, 149.0f, 11.0f, fAccentColor, kAlignCenter, "ACTIVO");

    // Painted before the knobs because the main knob, centred at 250, 291, lies on top of it.
    panel(*this, 48.0f, 187.0f, 365.0f, 259.0f, 14.0f, colorOf(palette::kHeroPanel));
    label(*this, 250.0f, 204.0f, 11.0f, fMutedColor, kAlignCenter, "TU BEAT, PREPARADO.");

    for (const KnobSpec& knob : fKnobs)
        drawKnob(knob);

    label(*this, 250.0f, 412.0f, 11.0f, fMutedColor, kAlignCenter, "Balance / pegada / margen de salida");
    rule(*this, 448.0f, 900.0f, 308.0f, colorOf(palette::kSoftSeparator));
    rule(*this, 48.0f, 912.0f, 458.0f, colorOf(palette::kStrongSeparator));

    for (const MeterRow& meter : kMeters)
        drawMeter(meter.label, meter.kind, meter.x, meter.y, meter.width, fValues[meter.param]);

    rule(*this, 48.0f, 912.0f, 580.0f, colorOf(palette::kStrongSeparator));
    // With no knob hovered fHoverParam is -1, which matches no help line and yields the general
    // text.
    label(*this, 48.0f, 603.0f, 10.0f, fMutedColor, kAlignLeft, helpTextFor(fHoverParam));

    restore();
}

void QuorvelUI::onResize(const ResizeEvent& ev)
{
    UI::onResize(ev);
    // On X11 the frame drawn for a host resize can still come out at the old size; one more
    // draw once the resize has settled cures it (see uiIdle).
    fRepaintAfterResize = true;
}

// The origin is where mark unit 0, 0 lands. The lowest point, 217, comes to 34 + 217 * 0.36 =
// 112.1, just above the rule at 113, so a larger scale or a lower origin would run into it.
void QuorvelUI::drawBrandMark(const float originX, const float originY)
{
    // Two polygons in mark units, drawn at 0.36 of their size.
    static constexpr float kUpper[][2] = {
        {45, 0}, {58, 18}, {65, 76}, {124, 70}, {111, 85}, {65, 91}, {76, 152},
        {18, 169}, {35, 151}, {60, 143}, {53, 94}, {0, 101}, {14, 87}, {51, 81},
    };
    // Negative x values are intended: this part reaches left of the origin, by 15 * 0.36 = 5.4
    // canvas units.
    static constexpr float kLower[][2] = {
        {0, 127}, {43, 114}, {31, 131}, {10, 139}, {9, 173}, {38, 166}, {24, 183},
        {8, 188}, {7, 217}, {-5, 204}, {-4, 191}, {-15, 194}, {-5, 178}, {-3, 140},
    };

    // Without this pair of save and restore, the shift and the scale would apply to the rest of
    // the frame.
    save();
    translate(originX, originY);
    scale(0.36f, 0.36f);

    beginPath();
    moveTo(kUpper[0][0], kUpper[0][1]);
    for (size_t i = 1; i < sizeof(kUpper) / sizeof(kUpper[0]); ++i)
        lineTo(kUpper[i][0], kUpper[i][1]);
    closePath();
    // NanoVG transforms a paint when it is set, so the gradient points are in mark units like the
    // polygon and must be given while the scale is active.
    fillPaint(linearGradient(0.0f, 0.0f, 95.0f, 180.0f, colorOf(palette::kMarkLight),
                             colorOf(palette::kUpperMarkShade)));
    fill();

    beginPath();
    moveTo(kLower[0][0], kLower[0][1]);
    for (size_t i = 1; i < sizeof(kLower) / sizeof(kLower[0]); ++i)
        lineTo(kLower[i][0], kLower[i][1]);
    closePath();
    fillPaint(linearGradient(0.0f, 115.0f, 20.0f, 220.0f, fTextColor, colorOf(palette::kLowerMarkShade)));
    fill();

    restore();
}

// Turns the value into a fraction of the parameter's range and the fraction into an angle, which
// both the filled arc and the pointer use. The layers go from the ring to the body to the pointer
// and text, each over the last.
void QuorvelUI::drawKnob(const KnobSpec& knob)
{
    const uint32_t param = static_cast<uint32_t>(knob.param);
    const ParamSpec& spec = kParamSpecs[param];
    const float value = fValues[param];
    const float cx = knob.x;
    const float cy = knob.y;
    const float r = knob.radius;
    const bool large = r > kLargeKnobRadius;
    const float arcWidth = large ? 7.0f : 4.0f;

    // For the input knob, 0 dB in -18 to 18 gives 18 / 36 = 0.5, an angle of 3/2 pi: straight up,
    // as y grows downwards. The output knob at 0 dB gives 24 / 30 = 0.8.
    const float t = (value - spec.minimum) / (spec.maximum - spec.minimum);

    beginPath();
    arc(cx, cy, r, kArcStart, kArcEnd, NanoVG::CW);
    strokeColor(colorOf(palette::kKnobTrack));
    strokeWidth(arcWidth);
    stroke();

    const float angle = kArcStart + t * kArcSweep;
    // At the minimum there is no arc worth stroking; on a 0 to 100 knob, values up to about 0.1
    // show the bare track. The pointer is drawn regardless.
    if (t > 0.001f)
    {
        beginPath();
        arc(cx, cy, r, kArcStart, angle, NanoVG::CW);
        strokeColor(param == kParamImprove ? fAccentColor : fTextColor);
        strokeWidth(arcWidth);
        stroke();
    }

    beginPath();
    circle(cx, cy, r - 10.0f);
    fillPaint(linearGradient(cx, cy - r, cx, cy + r, colorOf(palette::kKnobBodyTop),
                             colorOf(palette::kKnobBodyBottom)));
    fill();
    // The circle is still the current path, so this outlines the body just filled.
    strokeWidth(1.0f);
    strokeColor(colorOf(palette::kKnobRim));
    stroke();

    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    beginPath();
    // The pointer runs from 21 to 14 units inside the ring, within the body's edge at 10. On the
    // smallest knobs, radius 26, that is 5 to 12 units from the centre; a radius below 21 would
    // put its inner end on the opposite side.
    moveTo(cx + cosA * (r - 21.0f), cy + sinA * (r - 21.0f));
    lineTo(cx + cosA * (r - 14.0f), cy + sinA * (r - 14.0f));
    strokeColor(fAccentColor);
    strokeWidth(2.0f);
    stroke();

    char text[kValueTextCapacity];
    // These two are in decibels around zero and need a sign; the other knobs are percentages.
    if (param == kParamInput || param == kParamOutput)
        formatSignedDecibels(value, text);
    else
        formatWholeNumber(value, text);
    label(*this, cx, large ? cy : cy + 2.0f, large ? 46.0f : 15.0f, fTextColor, kAlignCenter, text);
    label(*this, cx, cy + r + 22.0f, 10.0f, fMutedColor, kAlignCenter, knob.label);
}

void QuorvelUI::drawMeter(const char* const meterLabel, const int kind, const float x, const float y,
                          const float width, const float value)
{
    label(*this, x, y, 10.0f, fMutedColor, kAlignLeft, meterLabel);

    char text[kValueTextCapacity];
    formatMeterDecibels(value, text);
    label(*this, x + width, y, 10.0f, fTextColor, kAlignRight, text);

    const float barTop = y + 13.0f;
    beginPath();
    roundedRect(x, barTop, width, 5.0f, 2.0f);
    fillColor(colorOf(palette::kMeterTrack));
    fill();

    float fraction;
    Color color = fAccentColor;
    if (kind == 0)
    {
        // Dividing by the negated floor makes the result positive: -30 dB gives 30 / 60 = 0.5, and
        // the resting value of -90 dB gives -0.5, which is clamped below.
        fraction = (value - kLevelMeterFloor) / -kLevelMeterFloor;
        if (value > kHotLevel)
            color = colorOf(palette::kMeterHot);
    }
    else
    {
        fraction = value / kFullReduction;
    }
    // Readings can lie outside the bar's scale on either side, such as 12 dB of level or 30 dB of
    // reduction, and must not draw past its ends.
    fraction = std::fmax(std::fmin(fraction, 1.0f), 0.0f);
    // A sliver one unit long remains at zero. Half of a 190-unit bar is 95.
    const float length = std::fmax(width * fraction, 1.0f);

    beginPath();
    roundedRect(x, barTop, length, 5.0f, 2.0f);
    fillColor(color);
    fill();
}

END_NAMESPACE_DISTRHO
