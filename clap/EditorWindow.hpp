// The editor as CLAP's gui extension: embedded in the host's parent window (X11 on Linux,
// Win32 on Windows), ticked every 16 ms by a timer of the host's timer support, resized
// within the editor's minimum and 3:2 proportion, scaled by the host's factor. All of it
// on the main thread.
#pragma once

#include "kit/EditorHost.hpp"
#include "kit/EditorLink.hpp"
#include "ui/ViewSize.hpp"

#include "clap/ClapHeaders.hpp"

#include <memory>

namespace quorvel::clap {

class HestranClap;

class EditorWindow final : public kit::EditorClient, public kit::EditorSink
{
public:
    explicit EditorWindow(HestranClap& plugin) noexcept : fPlugin(plugin) {}
    ~EditorWindow() override;

    static bool isApiSupported(const char* api, bool floating) noexcept;
    static const char* preferredApi() noexcept;

    bool create(const char* api, bool floating) noexcept;
    void destroy() noexcept;
    bool setScale(double scale) noexcept;
    bool getSize(uint32_t& width, uint32_t& height) const noexcept;
    bool resizeHints(clap_gui_resize_hints_t& hints) const noexcept;
    bool adjustSize(uint32_t& width, uint32_t& height) const noexcept;
    bool setSize(uint32_t width, uint32_t height) noexcept;
    bool setParent(const clap_window_t* window) noexcept;
    bool show(bool visible) noexcept;
    void onTimer(clap_id timer) noexcept;

    // kit::EditorClient
    void editorGesture(uint32_t index, bool started) override;
    void editorValue(uint32_t index, float value) override;
    void editorSizeRequest(uint32_t width, uint32_t height) override;

    // kit::EditorSink: the link's deliveries to the open editor.
    void programLoaded(uint32_t program) override;
    void parameterChanged(uint32_t index, float value) override;

private:
    ui::ViewSize minimumSize() const noexcept;
    void closeEditor() noexcept;

    HestranClap& fPlugin;
    bool fCreated = false;
    bool fTimerRunning = false;
    clap_id fTimer = CLAP_INVALID_ID;
    // The host's scale factor; 0 until the host gives one (the kit then chooses).
    double fHostScale = 0.0;
    // A size the host set before the editor existed.
    ui::ViewSize fHostSize = {0, 0};
    kit::EditorDeliveries fDeliveries;
    std::unique_ptr<kit::EditorHost> fEditor;
};

} // namespace quorvel::clap
