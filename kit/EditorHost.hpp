// The one way to host the kit's editor exporter: the editor opened inside a host's parent
// window (an X11 window id or an HWND), its callbacks turned into 0-based parameter indices,
// its geometry constraints and host-driven resizing. Format-free: compiled into each module
// with that module's target define; the binding supplies the tick and talks to its host.
// Every call into the kit's editor runs under an X error trap (EditorErrorTrap.hpp): a
// parent window the host destroys before closing the editor leaves an editor that no longer
// draws or asks for sizes, and the host's process goes on.
#pragma once

#include "kit/EditorErrorTrap.hpp"

#include <cstdint>
#include <memory>

namespace DISTRHO {
class UIExporter;
}

namespace quorvel::kit {

// What the editor asks of its host, on the editor's thread.
class EditorClient
{
public:
    virtual ~EditorClient() = default;
    virtual void editorGesture(uint32_t index, bool started) = 0;
    virtual void editorValue(uint32_t index, float value) = 0;
    // The editor wants another window size (its own resizing or a scale change).
    virtual void editorSizeRequest(uint32_t width, uint32_t height) = 0;
};

struct EditorSize
{
    uint32_t width;
    uint32_t height;
};

class EditorHost
{
public:
    // scale 0 lets the kit choose (DPF_SCALE_FACTOR or the system's); sampleRate is only
    // passed on, the editor does not use it.
    EditorHost(EditorClient& client, uintptr_t parentWindow, double scale, double sampleRate = 48000.0);
    // Closing during a drag still ends the gesture through the client.
    ~EditorHost();

    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    EditorSize size() const noexcept;
    EditorSize minimumSize() const noexcept;
    bool keepsAspect() const noexcept;
    bool resizable() const noexcept;
    // The editor's own window (an X11 window id or an HWND), for hosts that read it back.
    uintptr_t nativeWindow() const noexcept;
    // The editor's window went with a parent the host destroyed: from then on the calls
    // below change nothing but the size reported.
    bool windowGone() const noexcept { return fErrors.windowGone; }

    // A size from the host; the caller has applied the constraints.
    void setSizeFromHost(EditorSize size);
    void setVisible(bool visible);
    void notifyScaleFactorChanged(double scale);
    // One tick: the kit's idle work (drawing, events).
    void idle();

    void parameterChanged(uint32_t index, float value);
    void programLoaded(uint32_t program);

private:
    static void editParameter(void* ptr, uint32_t id, bool started);
    static void setParameter(void* ptr, uint32_t id, float value);
    static void setSize(void* ptr, unsigned width, unsigned height);

    EditorClient& fClient;
    EditorErrors fErrors;
    // The size the editor had when its window went (or the host's later ones), since the
    // kit's own may then come from a window that no longer answers.
    EditorSize fLastSize = {0, 0};
    // The kit's callbacks carry index + this offset; set once the editor exists.
    uint32_t fParameterOffset = 0;
    std::unique_ptr<DISTRHO::UIExporter> fEditor;
};

} // namespace quorvel::kit
