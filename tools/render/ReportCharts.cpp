/*
 * Draws one file's time series as SVG text, in two coordinate systems. Labels, backgrounds and
 * grids are placed in the outer drawing's pixels, while curves sit in a nested svg measured in
 * points across and tenths down, stretched over the plot's rectangle. fileCharts() first settles
 * the time grid, which both plots share, and the reduction depth, then adds each plot after its
 * labels and legend. The range a path is clamped to and the unit height passed to plot() have to
 * agree, or the curve no longer matches its grid.
 */
#include "tools/render/ReportCharts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quorvel::render {

namespace {

// The drawing, in CSS pixels.
constexpr int kWidth = 900;
constexpr int kHeight = 290;
// The plots end at x = 56 + 824 = 880, leaving 20 px of the 900 for the half of a centred last
// time label that hangs over.
constexpr int kLeft = 56;
constexpr int kPlotWidth = 824;
// Down the drawing: loudness from 24 to 154, reductions from 186 to 256, time labels on a baseline
// at 274. Titles and legends stand 8 px above each plot, so a taller plot means moving what is
// below it.
constexpr int kLoudnessTop = 24;
constexpr int kLoudnessHeight = 130;
constexpr int kReductionTop = 186;
constexpr int kReductionHeight = 70;
constexpr int kTimeLabels = 274;

// The page's colours for the curves and the plots (the browser test looks for the plots'
// background).
constexpr const char* kInputColour = "#7d8fa6";
constexpr const char* kOutputColour = "#d9541e";
constexpr const char* kPeakColour = "#c62828";
constexpr const char* kLowColour = "#6a3fb5";
constexpr const char* kPlotColour = "#f3f5f8";
constexpr const char* kGridColour = "#dde2e8";

std::string format(const char* const pattern, const double value)
{
    char text[48];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

std::string pixels(const int value)
{
    return std::to_string(value);
}

// Pairs of a relative path's coordinates: "1-3", "1 12".
void appendPair(std::string& path, const int dx, const int dy)
{
    path += std::to_string(dx);
    // The minus sign of a negative dy already separates the two numbers.
    if (dy >= 0)
        path += ' ';
    path += std::to_string(dy);
}

// A line through each point's value at its span's end, broken where there is no loudness.
std::string loudnessPath(const std::vector<float>& values)
{
    const int ceiling = kLoudnessCeilingLufs * 10;
    const int floor = kLoudnessFloorLufs * 10;
    std::string path;
    bool drawing = false;
    bool joined = false;  // the open piece has a segment (an "l" with nothing after it is an error)
    int previous = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const std::optional<int> tenths = seriesTenths(values[i]);
        if (!tenths)
        {
            drawing = false;
            continue;
        }
        // SVG's y grows downwards, so the ceiling is 0 and the floor 480: -14.6 LUFS lands at 146,
        // and -60 LUFS is held at 480.
        const int y = ceiling - std::max(floor, std::min(*tenths, ceiling));
        if (!drawing)
        {
            path += "M" + std::to_string(i + 1) + " " + std::to_string(y);
            joined = false;
        }
        else
        {
            // Pairs after an "l" go on as further line segments without repeating the letter:
            // -14.6, -15.0, -14.8 becomes "M1 146l1 4 1-2".
            path += joined ? " " : "l";
            appendPair(path, 1, y - previous);
            joined = true;
        }
        drawing = true;
        previous = y;
    }
    return path;
}

// Steps hanging from the top: each span at its largest reduction.
std::string reductionPath(const std::vector<float>& values, const int depthDb)
{
    std::string path;
    int current = 0;
    int run = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A span without a figure counts as no reduction, so this curve has no gaps, unlike the
        // loudness one.
        const int y = std::max(0, std::min(seriesTenths(values[i]).value_or(0), depthDb * 10));
        if (i == 0)
        {
            path = "M0 " + std::to_string(y);
            current = y;
        }
        if (y != current)
        {
            // The finished run is written before the step: tenths 0, 0, 15, 15 give "M0 0h2v15h2".
            // The first span sets current itself, so a run is at least one span long here.
            path += "h" + std::to_string(run) + "v" + std::to_string(y - current);
            current = y;
            run = 0;
        }
        ++run;
    }
    if (run > 0)
        path += "h" + std::to_string(run);
    return path;
}

// Sets no fill: the page's .curve rule turns it off, and without that rule a browser would fill
// the path's shape in black.
std::string curve(const std::string& path, const char* const colour, const char* const name)
{
    return "<path class=\"curve\" data-series=\"" + std::string(name) + "\" stroke=\"" + colour + "\" d=\"" + path +
           "\"/>";
}

// A plot's background, its grid and its curves in their own units.
std::string plot(const int top, const int height, const size_t points, const int unitsHigh,
                 const std::vector<double>& gridFractions, const std::vector<double>& timeFractions,
                 const std::string& curves)
{
    std::string text = "<rect x=\"" + pixels(kLeft) + "\" y=\"" + pixels(top) + "\" width=\"" + pixels(kPlotWidth) +
                       "\" height=\"" + pixels(height) + "\" fill=\"" + kPlotColour + "\"/><path class=\"grid\" d=\"";
    for (const double fraction : gridFractions)
        text += "M" + pixels(kLeft) + " " + pixels(top + static_cast<int>(std::lround(fraction * height))) + "h" +
                pixels(kPlotWidth);
    for (const double fraction : timeFractions)
        text += "M" + pixels(kLeft + static_cast<int>(std::lround(fraction * kPlotWidth))) + " " + pixels(top) +
                "v" + pixels(height);
    // The viewBox is at least one unit wide because a width of zero stops the svg from being
    // drawn. preserveAspectRatio "none" lets the two axes stretch independently to fill the
    // rectangle.
    text += "\"/><svg x=\"" + pixels(kLeft) + "\" y=\"" + pixels(top) + "\" width=\"" + pixels(kPlotWidth) +
            "\" height=\"" + pixels(height) + "\" viewBox=\"0 0 " + std::to_string(std::max<size_t>(points, 1)) + " " +
            std::to_string(unitsHigh) + "\" preserveAspectRatio=\"none\">" + curves + "</svg>";
    return text;
}

// The text goes in as markup, unescaped; the callers here pass literals and numbers.
std::string label(const int x, const int y, const char* const anchor, const std::string& text)
{
    return "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\" text-anchor=\"" + anchor + "\">" + text + "</text>";
}

// A legend entry: a short line in the curve's colour and its name, ending at `right`.
std::string legend(const int right, const int y, const char* const colour, const std::string& name, int& width)
{
    // An estimate, as the text cannot be measured here: 22 px up to the name, 7 px a letter and 4
    // spare. "output" takes 68, so it starts at 812 when right is 880.
    width = 26 + 7 * static_cast<int>(name.size());
    const int start = right - width;
    return "<path stroke=\"" + std::string(colour) + "\" stroke-width=\"3\" d=\"M" + pixels(start) + " " +
           pixels(y - 4) + "h18\"/>" + label(start + 22, y, "start", name);
}

// A step between time labels that gives at most ten of them.
double timeStep(const double seconds)
{
    // The first step that fits wins, so the list must stay ascending: for 90 s, 5 gives 18 steps
    // and is passed over, 10 gives 9.
    for (const double step : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1200.0, 1800.0})
        if (seconds / step <= 10.0)
            return step;
    // Beyond five hours the step is in whole hours: 40000 s gives 2 h.
    return 3600.0 * std::ceil(seconds / 36000.0);
}

} // namespace

int reductionDepthDb(const float largestDb)
{
    // Each depth divides by 3, which keeps the labels at the thirds whole numbers. A largest
    // reduction of 4.2 dB gives 6, labelled 0, -2, -4 and -6.
    for (const int depth : {3, 6, 12, 24})
        if (largestDb <= static_cast<float>(depth))
            return depth;
    return 48;
}

std::string fileCharts(const TimeSeries& series)
{
    const size_t points = series.points();
    // The tiny minimum keeps the division by span below defined for a series without points, which
    // then gets a single label at 0.
    const double span = std::max(static_cast<double>(points) * series.stepSeconds, 1e-9);
    const double step = timeStep(span);
    std::vector<double> times;
    std::string timeLabels;
    // The margin keeps the last label when the span is an exact multiple of the step but comes out
    // a hair short in floating point.
    for (int k = 0; k * step <= span + 1e-9; ++k)
    {
        const double fraction = k * step / span;
        times.push_back(fraction);
        timeLabels += label(kLeft + static_cast<int>(std::lround(fraction * kPlotWidth)), kTimeLabels, "middle",
                            format(step < 1.0 ? "%.1f s" : "%.0f s", k * step));
    }

    // Both controls share one depth, so their curves can be compared. The empty checks matter:
    // max_element of an empty vector returns its end, which must not be read.
    const float largest = std::max(
        series.peakReductionDb.empty() ? 0.0f : *std::max_element(series.peakReductionDb.begin(), series.peakReductionDb.end()),
        series.lowReductionDb.empty() ? 0.0f : *std::max_element(series.lowReductionDb.begin(), series.lowReductionDb.end()));
    const int depth = reductionDepthDb(largest);

    std::string text = "<svg class=\"charts\" width=\"" + pixels(kWidth) + "\" height=\"" + pixels(kHeight) +
                       "\" viewBox=\"0 0 " + pixels(kWidth) + " " + pixels(kHeight) + "\">";

    // Loudness: a grid line every 12 LU, labelled in LUFS at the left.
    std::vector<double> loudnessGrid;
    const int loudnessSpan = kLoudnessCeilingLufs - kLoudnessFloorLufs;
    for (int level = kLoudnessCeilingLufs; level >= kLoudnessFloorLufs; level -= 12)
    {
        const double fraction = static_cast<double>(kLoudnessCeilingLufs - level) / loudnessSpan;
        loudnessGrid.push_back(fraction);
        // Rounded the same way as the grid line in plot(), so the two stay together: -12 is a
        // quarter down, at 24 + 33 = 57. The extra 4 lowers the baseline so that the figure is
        // centred on its line.
        text += label(kLeft - 6, kLoudnessTop + static_cast<int>(std::lround(fraction * kLoudnessHeight)) + 4, "end",
                      std::to_string(level));
    }
    text += label(kLeft, kLoudnessTop - 8, "start", "Short-term loudness (3 s window), LUFS");
    int width = 0;
    int right = kLeft + kPlotWidth;
    text += legend(right, kLoudnessTop - 8, kOutputColour, "output", width);
    // Legends are laid from the right edge leftwards, each moved by the width the one before
    // reported.
    right -= width + 8;
    text += legend(right, kLoudnessTop - 8, kInputColour, "input", width);
    // Later curves cover earlier ones, so the output is drawn over the input.
    text += plot(kLoudnessTop, kLoudnessHeight, points, loudnessSpan * 10, loudnessGrid, times,
                 curve(loudnessPath(series.inputShortTermLufs), kInputColour, "input_short_term_lufs") +
                     curve(loudnessPath(series.outputShortTermLufs), kOutputColour, "output_short_term_lufs"));

    // Reductions: hanging from 0 dB at the top, a grid line every third of the depth.
    std::vector<double> reductionGrid;
    for (int third = 0; third <= 3; ++third)
    {
        reductionGrid.push_back(third / 3.0);
        text += label(kLeft - 6, kReductionTop + static_cast<int>(std::lround(third / 3.0 * kReductionHeight)) + 4,
                      "end", third == 0 ? std::string("0") : "-" + std::to_string(depth * third / 3));
    }
    text += label(kLeft, kReductionTop - 8, "start", "Gain reduction, dB");
    right = kLeft + kPlotWidth;
    text += legend(right, kReductionTop - 8, kLowColour, "low-end control", width);
    right -= width + 8;
    text += legend(right, kReductionTop - 8, kPeakColour, "peak control", width);
    text += plot(kReductionTop, kReductionHeight, points, depth * 10, reductionGrid, times,
                 curve(reductionPath(series.peakReductionDb, depth), kPeakColour, "peak_reduction_db") +
                     curve(reductionPath(series.lowReductionDb, depth), kLowColour, "low_end_reduction_db"));

    return text + timeLabels + "</svg>";
}

} // namespace quorvel::render
