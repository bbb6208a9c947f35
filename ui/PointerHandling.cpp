// Pointer events on the logical canvas: program bar and bypass clicks, knob drags, the
// middle-button reset, wheel steps and the hovered knob behind the help line. Every change
// reaches the host inside an edit gesture, and gestures never nest or stay open.
#include "ui/QuorvelUI.hpp"

#include <cmath>

START_NAMESPACE_DISTRHO

using namespace quorvel::ui;

bool QuorvelUI::toCanvas(const double x, const double y, float& canvasX, float& canvasY) const noexcept
{
    return pixelsToCanvas(x, y, getWidth(), getHeight(), canvasX, canvasY);
}

int32_t QuorvelUI::knobAt(const float x, const float y) const noexcept
{
    for (const KnobSpec& knob : fKnobs)
    {
        const float dx = x - knob.x;
        const float dy = y - knob.y;
        const float r = knob.radius + kKnobHitMargin;
        if (r * r > dx * dx + dy * dy)
            return knob.param;
    }
    return -1;
}

void QuorvelUI::applyEditedValue(const uint32_t param, const float value)
{
    fValues[param] = value;
    setParameterValue(param, value);
    repaint();
}

void QuorvelUI::singleEdit(const uint32_t param, const float value)
{
    if (fDragParam == static_cast<int32_t>(param))
    {
        applyEditedValue(param, value);
        return;
    }
    editParameter(param, true);
    applyEditedValue(param, value);
    editParameter(param, false);
}

void QuorvelUI::endDrag()
{
    editParameter(static_cast<uint32_t>(fDragParam), false);
    fDragParam = -1;
}

bool QuorvelUI::onMouse(const MouseEvent& ev)
{
    float x;
    float y;
    if (!toCanvas(ev.pos.getX(), ev.pos.getY(), x, y))
        return false;

    if (!ev.press)
    {
        if (fDragParam < 0)
            return false;
        endDrag();
        return true;
    }

    if (ev.button == kPrimaryButton)
    {
        // A press while a drag is still open means its release got lost: close that gesture
        // before anything else is sent.
        if (fDragParam >= 0)
            endDrag();

        if (kProgramBar.contains(x, y))
        {
            fProgram = (fProgram + 1) % static_cast<int32_t>(kProgramCount);
            for (uint32_t p = 0; p < kControlCount; ++p)
                singleEdit(p, limitToRange(p, kFactoryPrograms[fProgram][p]));
            return true;
        }
        if (kBypassButton.contains(x, y))
        {
            singleEdit(kParamBypass, fValues[kParamBypass] > 0.5f ? 0.0f : 1.0f);
            return true;
        }
    }

    const int32_t knob = knobAt(x, y);
    if (knob < 0)
        return false;
    const uint32_t param = static_cast<uint32_t>(knob);

    if (ev.button == kPrimaryButton)
    {
        fDragParam = knob;
        fDragStartY = y;
        fDragStartValue = fValues[param];
        editParameter(param, true);
        return true;
    }
    if (ev.button == kResetButton)
    {
        singleEdit(param, limitToRange(param, kParamSpecs[param].defaultValue));
        return true;
    }
    return false;
}

bool QuorvelUI::onMotion(const MotionEvent& ev)
{
    float x;
    float y;
    if (!toCanvas(ev.pos.getX(), ev.pos.getY(), x, y))
        return false;

    if (fDragParam >= 0)
    {
        const uint32_t param = static_cast<uint32_t>(fDragParam);
        const ParamSpec& spec = kParamSpecs[param];
        // Always from the press, never accumulated, so host changes during the drag do not
        // add up with it.
        const float value = (spec.maximum - spec.minimum) * (fDragStartY - y) / kDragSpan + fDragStartValue;
        applyEditedValue(param, limitToRange(param, value));
        return true;
    }

    const int32_t hover = knobAt(x, y);
    if (hover != fHoverParam)
    {
        fHoverParam = hover;
        repaint();
    }
    return false;
}

bool QuorvelUI::onScroll(const ScrollEvent& ev)
{
    float x;
    float y;
    if (!toCanvas(ev.pos.getX(), ev.pos.getY(), x, y))
        return false;

    const int32_t knob = knobAt(x, y);
    if (knob < 0)
        return false;
    const uint32_t param = static_cast<uint32_t>(knob);
    const ParamSpec& spec = kParamSpecs[param];
    const float delta = static_cast<float>(ev.delta.getY());
    if (!std::isfinite(delta))
        return true;
    const float value = (spec.maximum - spec.minimum) * delta * kWheelStep + fValues[param];
    singleEdit(param, limitToRange(param, value));
    return true;
}

END_NAMESPACE_DISTRHO
