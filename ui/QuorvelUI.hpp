// The editor: one NanoVG-drawn window on a fixed 960 x 640 logical canvas, scaled to the
// window. Values arrive through parameterChanged and programLoaded and leave through
// editParameter and setParameterValue; the editor never talks to the processor itself.
#pragma once

#include "ui/EditorLayout.hpp"
#include "ui/EditorTables.hpp"

#include "DistrhoUI.hpp"

START_NAMESPACE_DISTRHO

class QuorvelUI : public UI
{
public:
    QuorvelUI();
    ~QuorvelUI() override;

protected:
    // Pointer handling (PointerHandling.cpp).
    bool onMouse(const MouseEvent& ev) override;
    bool onMotion(const MotionEvent& ev) override;
    bool onScroll(const ScrollEvent& ev) override;

    // Drawing (EditorDrawing.cpp).
    void onNanoDisplay() override;
    void onResize(const ResizeEvent& ev) override;

    // Values from the host (QuorvelUI.cpp).
    void parameterChanged(uint32_t index, float value) override;
    void programLoaded(uint32_t index) override;
    void uiIdle() override;

private:
    void drawBrandMark(float originX, float originY);
    void drawKnob(const quorvel::ui::KnobSpec& knob);
    void drawMeter(const char* label, int kind, float x, float y, float width, float value);

    int32_t knobAt(float x, float y) const noexcept;
    // False while the window has no area: no position can be mapped then.
    bool toCanvas(double x, double y, float& canvasX, float& canvasY) const noexcept;
    void applyEditedValue(uint32_t param, float value);
    // A change outside a drag, bracketed by its own gesture; on the knob being dragged the
    // value joins the drag's open gesture instead, so gestures never nest.
    void singleEdit(uint32_t param, float value);
    void endDrag();

    float fValues[quorvel::ui::kParamCount];
    int32_t fDragParam;
    int32_t fHoverParam;
    float fDragStartY;
    float fDragStartValue;
    int32_t fProgram;
    Color fTextColor;
    Color fMutedColor;
    Color fAccentColor;
    quorvel::ui::KnobSpec fKnobs[quorvel::ui::kKnobCount];
    // Set by a resize, answered with one repaint at the next idle tick.
    bool fRepaintAfterResize;
    // True until the first idle tick: values that arrive before it are what the host held
    // when the editor opened, not readings of a block since (see parameterChanged).
    bool fOpening;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelUI)
};

END_NAMESPACE_DISTRHO
