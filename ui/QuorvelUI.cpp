#include "ui/QuorvelUI.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

using namespace quorvel::ui;

namespace {

Color colorOf(const Rgb& rgb) noexcept
{
    return Color(rgb.red, rgb.green, rgb.blue);
}

// An LV2 host hands the editor its output ports' buffers when the editor opens. Qtractor
// fills them with 0 and sends that also while the plugin does not run (switched off, or not
// yet run), and afterwards only changes: the level meters would show 0 dB, full and hot,
// and keep it. The processor reports exactly 0 dB for a level meter only at a full-scale
// peak, so such a reading while the editor opens counts as none: the floor, until a reading
// arrives after the first tick.
bool isUnwrittenLevelMeter(const uint32_t index, const float value) noexcept
{
    return (index == kParamInPeak || index == kParamOutPeak) && value == 0.0f;
}

} // namespace

QuorvelUI::QuorvelUI()
    // No automatic scaling: the editor sets its own minimum size from the scale factor.
    : UI(kDefaultWidth, kDefaultHeight, false),
      fDragParam(-1),
      fHoverParam(-1),
      fDragStartY(0.0f),
      fDragStartValue(0.0f),
      fProgram(0),
      fTextColor(colorOf(palette::kText)),
      fMutedColor(colorOf(palette::kMuted)),
      fAccentColor(colorOf(palette::kAccent)),
      fRepaintAfterResize(false),
      fOpening(true)
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        fValues[i] = kParamSpecs[i].defaultValue;
    for (int row = 0; row < kKnobCount; ++row)
        fKnobs[row] = kKnobLayout[row];

    // Registers the kit's built-in DejaVu Sans; it skips a font already known.
    loadSharedResources();

    const double scale = usableScaleFactor(getScaleFactor());
    const PixelSize minimum = minimumSizeFor(scale);
    setGeometryConstraints(minimum.width, minimum.height, true, false, false);
    // The kit opens a window of an explicitly given size unscaled; the editor's size is
    // 780 x 520 at a scale factor of 1.
    if (scale != 1.0)
        setSize(static_cast<uint>(kDefaultWidth * scale), static_cast<uint>(kDefaultHeight * scale));
}

QuorvelUI::~QuorvelUI()
{
    // Closing the editor in the middle of a drag must not leave the host's gesture open.
    if (fDragParam >= 0)
        editParameter(static_cast<uint32_t>(fDragParam), false);
}

void QuorvelUI::parameterChanged(const uint32_t index, const float value)
{
    if (index >= kParamCount || !std::isfinite(value))
        return;
    if (fOpening && isUnwrittenLevelMeter(index, value))
    {
        fValues[index] = kParamSpecs[index].minimum;
        repaint();
        return;
    }
    // A restored state may carry values outside the range; show what the processor holds.
    fValues[index] = limitToRange(index, value);
    repaint();
}

void QuorvelUI::programLoaded(const uint32_t index)
{
    if (index >= kProgramCount)
        return;
    fProgram = static_cast<int32_t>(index);
    for (uint32_t i = 0; i < kControlCount; ++i)
        fValues[i] = kFactoryPrograms[index][i];
    repaint();
}

void QuorvelUI::uiIdle()
{
    fOpening = false;
    // Nothing periodic: every change arrives as a notification that asks for a repaint. The
    // one exception is the draw that follows a resize.
    if (fRepaintAfterResize)
    {
        fRepaintAfterResize = false;
        repaint();
    }
}

UI* createUI()
{
    return new QuorvelUI();
}

END_NAMESPACE_DISTRHO
