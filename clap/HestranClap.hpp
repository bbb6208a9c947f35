// One CLAP plug-in instance: the processor through the kit's exporter, the host's values
// and the meters as parameter events, the saved state block, and the editor. The
// extensions' entry points live in files of their own (Processing.cpp, SavedState.cpp,
// EditorGui.cpp, Extensions.cpp); this object holds what they share.
#pragma once

#include "clap/EditorEvents.hpp"
#include "kit/EditorLink.hpp"
#include "kit/ProcessingGate.hpp"
#include "kit/ProcessorHost.hpp"
#include "ui/ViewSize.hpp"

#include "clap/ClapHeaders.hpp"
#include "clap/PresetAbi.hpp"

#include <atomic>
#include <memory>

namespace quorvel::kit {
class EditorHost;
}

namespace quorvel::clap {

class EditorWindow;

class HestranClap final : public kit::LinkValues
{
public:
    explicit HestranClap(const clap_host_t* host);
    ~HestranClap() override;

    const clap_plugin_t* plugin() const noexcept { return &fPlugin; }
    static HestranClap* from(const clap_plugin_t* plugin) noexcept
    {
        return plugin != nullptr ? static_cast<HestranClap*>(plugin->plugin_data) : nullptr;
    }

    // The host's thread-check, where it offers one; without it every call is taken as
    // arriving where CLAP says it must.
    bool onMainThread() const noexcept;

    // Lifecycle (main thread).
    bool init() noexcept;
    bool activate(double sampleRate, uint32_t maxFrames) noexcept;
    void deactivate() noexcept;
    const void* extension(const char* id) const noexcept;

    // Audio thread (or main thread for flush while inactive): Processing.cpp.
    clap_process_status process(const clap_process_t* process) noexcept;
    void flush(const clap_input_events_t* in, const clap_output_events_t* out) noexcept;
    void reset() noexcept;

    // Main thread: SavedState.cpp.
    bool saveState(const clap_ostream_t* stream) noexcept;
    bool loadState(const clap_istream_t* stream) noexcept;
    // Main thread: PresetLoad.cpp. A factory program by its load key, as the host's preset
    // browser found it; anything else is refused through the host's on_error.
    bool loadPreset(uint32_t locationKind, const char* location, const char* loadKey) noexcept;

    // The editor's values and gestures (main thread): applied at once, queued for the host.
    void editorGesture(uint32_t index, bool started) noexcept;
    void editorValue(uint32_t index, float value) noexcept;

    kit::ProcessorHost& processor() noexcept { return *fProcessor; }
    const kit::ProcessorHost& processor() const noexcept { return *fProcessor; }
    const kit::EditorLinkRecord& editorLink() const noexcept { return fEditorLink; }
    EditorWindow& editorWindow() noexcept { return *fEditorWindow; }
    const clap_host_t* host() const noexcept { return fHost; }
    const clap_host_params_t* hostParams() const noexcept { return fHostParams; }
    const clap_host_gui_t* hostGui() const noexcept { return fHostGui; }
    const clap_host_timer_support_t* hostTimers() const noexcept { return fHostTimers; }

    // LinkValues: what an open editor is told.
    uint32_t currentProgram() const noexcept override { return fCurrentProgram.load(); }
    float plainValue(uint32_t index) const noexcept override { return fProcessor->getParameterValue(index); }

private:
    void applyInputEvents(const clap_input_events_t* in, bool lastValues) noexcept;
    void applyHostValue(uint32_t index, double value) noexcept;
    void runBlock(const clap_process_t& process) noexcept;
    void passBlockThrough(const clap_process_t& process) noexcept;
    void reportMeters(const clap_output_events_t* out) noexcept;
    void sendEditorEvents(const clap_output_events_t* out) noexcept;
    void forgetReportedMeters() noexcept;

    clap_plugin_t fPlugin;
    const clap_host_t* fHost;
    const clap_host_thread_check_t* fHostThreadCheck = nullptr;
    const clap_host_params_t* fHostParams = nullptr;
    const clap_host_gui_t* fHostGui = nullptr;
    const clap_host_timer_support_t* fHostTimers = nullptr;
    const clap_host_state_t* fHostState = nullptr;
    const hestran_clap_host_preset_load_t* fHostPresetLoad = nullptr;

    std::unique_ptr<kit::ProcessorHost> fProcessor;
    // activate and deactivate against process and reset, whatever threads they come on.
    kit::ProcessingGate fGate;
    std::atomic<bool> fActive{false};
    // Changed by reading a saved state and by loading a factory program, as in the VST3
    // audio component, so that both formats write the same block for the same settings.
    std::atomic<uint32_t> fCurrentProgram{0};

    EditorEventQueue fEditorEvents;
    kit::EditorLinkRecord fEditorLink;
    std::unique_ptr<EditorWindow> fEditorWindow;

    static constexpr uint32_t kMeterCount = kParamCount - kControlCount;
    // The meter values last reported to the host; NaN until the first report.
    std::atomic<float> fReportedMeters[kMeterCount];
};

} // namespace quorvel::clap
