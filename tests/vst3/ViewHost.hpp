// The host's side of an open editor view, as a Linux host gives it: a parent X11 window, a
// plug frame that offers the host's run loop (IRunLoop) and answers resize requests, and a
// component handler that records every gesture the editor sends. The run loop's timers run
// only when the test ticks them, so a test knows exactly what one tick delivered.
#pragma once

#include "tests/support/XTestDisplay.hpp"
#include "tests/vst3/TestHost.hpp"

#include "travesty/view.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel::vst3test {

using quorvel::test::Rgb;

struct HostEdit
{
    enum Kind
    {
        kBegin,
        kPerform,
        kEnd,
    };
    Kind kind;
    uint32_t id;
    double normalised;  // for kPerform only

    bool operator==(const HostEdit& other) const noexcept;
};

inline HostEdit beginEdit(uint32_t id) { return {HostEdit::kBegin, id, 0.0}; }
inline HostEdit performEdit(uint32_t id, double normalised) { return {HostEdit::kPerform, id, normalised}; }
inline HostEdit endEdit(uint32_t id) { return {HostEdit::kEnd, id, 0.0}; }
std::ostream& operator<<(std::ostream& out, const HostEdit& edit);

// A component handler that keeps what reaches it.
class RecordingHandler
{
    struct Table : v3_funknown
    {
        v3_component_handler handler;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

public:
    v3_component_handler** host() noexcept { return reinterpret_cast<v3_component_handler**>(const_cast<Table**>(&fTable)); }

    std::vector<HostEdit> edits;
    std::vector<int32_t> restarts;
};

// X11 button numbers; the kit numbers the middle button 3 and the right button 2.
enum XButton : unsigned
{
    kLeftButton = 1,
    kMiddleButton = 2,
    kWheelUp = 4,
    kWheelDown = 5,
};

class ViewHost
{
public:
    // Creates the controller's view, gives it the frame (and the content scale, when above
    // 0), asks its size and attaches it to a parent window of that size; settles unless told
    // not to, so that a test can act before the editor's first tick.
    ViewHost(v3_edit_controller** controller, float contentScale = 0.0f, bool settled = true);
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    v3_plugin_view** view() const noexcept { return fView; }
    bool attached() const noexcept { return fAttached; }
    size_t timerCount() const noexcept { return fTimers.size(); }
    uint64_t timerInterval() const noexcept { return fTimerInterval; }

    // One run of the run loop: every registered timer fires once.
    void tick();
    // Ticks with round trips to the X server until pending events and draws are done.
    void settle();

    // A host resize: the size checked with the view, the parent window, then on_size.
    void resize(uint32_t width, uint32_t height);
    v3_view_rect size() const;
    // What the view asked through the frame's resize_view.
    std::vector<v3_view_rect> resizeRequests;

    // Reads the parent window (the editor inside it) until two reads agree.
    void grab();
    Rgb pixel(float logicalX, float logicalY) const;

    // Real pointer events at logical canvas positions of the editor.
    void pointerTo(float logicalX, float logicalY);
    void press(unsigned button);
    void release(unsigned button);
    void click(unsigned button);

    // The view removed, as a host closes the editor.
    void remove();
    // The parent window destroyed with the view still attached, as a host that closes its
    // window before it removes the view.
    void destroyParent();

private:
    struct Frame
    {
        const v3_plugin_frame_cpp* frameTable;
        ViewHost* host;
    };
    struct RunLoop
    {
        const v3_run_loop_cpp* loopTable;
        ViewHost* host;
    };
    static const v3_plugin_frame_cpp kFrameTable;
    static const v3_run_loop_cpp kRunLoopTable;

    Frame fFrame{&kFrameTable, this};
    RunLoop fRunLoop{&kRunLoopTable, this};
    std::unique_ptr<quorvel::test::XTestDisplay> fDisplay;
    v3_plugin_view** fView = nullptr;
    bool fAttached = false;
    std::vector<v3_timer_handler**> fTimers;
    uint64_t fTimerInterval = 0;
    std::vector<Rgb> fImage;
    uint32_t fImageWidth = 0;
    uint32_t fImageHeight = 0;
};

} // namespace quorvel::vst3test
