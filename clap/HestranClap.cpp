#include "clap/HestranClap.hpp"

#include "clap/EditorWindow.hpp"
#include "clap/ParamView.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace quorvel::clap {

namespace {

// The cast is unchecked: T must be the struct that CLAP defines for this id. Null means the host
// lacks the extension, and callers test for that.
template <class T>
const T* hostExtension(const clap_host_t* host, const char* id) noexcept
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const T*>(host->get_extension(host, id));
}

bool pluginInit(const clap_plugin_t* plugin) { return HestranClap::from(plugin)->init(); }
// The clap_plugin_t lives inside the instance, so the host's pointer is dead after this call.
void pluginDestroy(const clap_plugin_t* plugin) { delete HestranClap::from(plugin); }
bool pluginActivate(const clap_plugin_t* plugin, double sampleRate, uint32_t, uint32_t maxFrames)
{
    return HestranClap::from(plugin)->activate(sampleRate, maxFrames);
}
void pluginDeactivate(const clap_plugin_t* plugin) { HestranClap::from(plugin)->deactivate(); }
// Nothing to start or stop: the processor runs whenever process() is called.
bool pluginStartProcessing(const clap_plugin_t*) { return true; }
void pluginStopProcessing(const clap_plugin_t*) {}
void pluginReset(const clap_plugin_t* plugin) { HestranClap::from(plugin)->reset(); }
clap_process_status pluginProcess(const clap_plugin_t* plugin, const clap_process_t* process)
{
    return HestranClap::from(plugin)->process(process);
}
const void* pluginExtension(const clap_plugin_t* plugin, const char* id)
{
    return HestranClap::from(plugin)->extension(id);
}
// The binding asks for no callback on the main thread.
void pluginOnMainThread(const clap_plugin_t*) {}

} // namespace

// Both are defined in other files, Entry.cpp and Extensions.cpp, and must keep these exact
// signatures to link.
extern const clap_plugin_descriptor_t kDescriptor;
const void* extensionTable(const char* id) noexcept;

HestranClap::HestranClap(const clap_host_t* host) : fHost(host)
{
    fPlugin.desc = &kDescriptor;
    // from() depends on this pointer to get back from the C struct to the object.
    fPlugin.plugin_data = this;
    fPlugin.init = pluginInit;
    fPlugin.destroy = pluginDestroy;
    fPlugin.activate = pluginActivate;
    fPlugin.deactivate = pluginDeactivate;
    fPlugin.start_processing = pluginStartProcessing;
    fPlugin.stop_processing = pluginStopProcessing;
    fPlugin.reset = pluginReset;
    fPlugin.process = pluginProcess;
    fPlugin.get_extension = pluginExtension;
    fPlugin.on_main_thread = pluginOnMainThread;
    forgetReportedMeters();
}

HestranClap::~HestranClap()
{
    // An editor the host did not destroy closes before the processor goes.
    fEditorWindow.reset();
    // Null when init never ran or refused.
    if (fProcessor != nullptr)
        fProcessor->exporter().deactivateIfNeeded();
}

bool HestranClap::onMainThread() const noexcept
{
    // is_main_thread comes from the host and is asked anew on each call.
    return fHostThreadCheck == nullptr || fHostThreadCheck->is_main_thread(fHost);
}

bool HestranClap::init() noexcept
{
    // The host's extensions may be asked for only from init on.
    fHostThreadCheck = hostExtension<clap_host_thread_check_t>(fHost, CLAP_EXT_THREAD_CHECK);
    if (!onMainThread())
        return false;
    fHostParams = hostExtension<clap_host_params_t>(fHost, CLAP_EXT_PARAMS);
    fHostGui = hostExtension<clap_host_gui_t>(fHost, CLAP_EXT_GUI);
    fHostTimers = hostExtension<clap_host_timer_support_t>(fHost, CLAP_EXT_TIMER_SUPPORT);
    fHostState = hostExtension<clap_host_state_t>(fHost, CLAP_EXT_STATE);
    fHostPresetLoad = hostExtension<hestran_clap_host_preset_load_t>(fHost, kClapExtPresetLoad);
    if (fHostPresetLoad == nullptr)
        fHostPresetLoad = hostExtension<hestran_clap_host_preset_load_t>(fHost, kClapExtPresetLoadDraft);
    fProcessor = std::make_unique<kit::ProcessorHost>();
    fEditorWindow = std::make_unique<EditorWindow>(*this);
    return true;
}

bool HestranClap::activate(double sampleRate, uint32_t maxFrames) noexcept
{
    if (!onMainThread() || fActive.load() || !(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return false;
    // A host that activates while a block still runs on another thread (against the CLAP
    // rules) waits for that block; one the gate cannot wait for is refused.
    const kit::ReconfigurationScope reconfiguration(fGate);
    if (!reconfiguration.entered())
        return false;
    auto& exporter = fProcessor->exporter();
    exporter.deactivateIfNeeded();
    if (maxFrames > 0)
        exporter.setBufferSize(kit::kitBufferSizeFor(maxFrames), true);
    exporter.setSampleRate(sampleRate, true);
    exporter.activate();
    forgetReportedMeters();
    fActive.store(true);
    return true;
}

void HestranClap::deactivate() noexcept
{
    if (!onMainThread() || !fActive.load())
        return;
    // As activate: the running block ends first. Refused, the instance stays active.
    const kit::ReconfigurationScope reconfiguration(fGate);
    if (!reconfiguration.entered())
        return;
    fProcessor->exporter().deactivateIfNeeded();
    fActive.store(false);
}

void HestranClap::reset() noexcept
{
    // Running state starts again from the current values, as after activation; the values
    // themselves stay. An audio-thread call, so it takes the gate as a block does and never
    // waits: during an activation or deactivation there is nothing left to reset.
    if (!fActive.load() || !fGate.enterBlock())
        return;
    auto& exporter = fProcessor->exporter();
    exporter.deactivateIfNeeded();
    exporter.activate();
    forgetReportedMeters();
    fGate.leaveBlock();
}

const void* HestranClap::extension(const char* id) const noexcept
{
    return id != nullptr ? extensionTable(id) : nullptr;
}

// NaN compares unequal to everything, itself included, so no meter value can match a forgotten
// one.
void HestranClap::forgetReportedMeters() noexcept
{
    for (auto& meter : fReportedMeters)
        meter.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
}

// Only control ids pass; meters are outputs and have no gestures.
void HestranClap::editorGesture(uint32_t index, bool started) noexcept
{
    if (!isControlId(index))
        return;
    fEditorEvents.push({started ? EditorEvent::kBegin : EditorEvent::kEnd, index, 0.0f});
    // Asks for a flush so that the queue is emptied even when the host is not processing.
    if (fHostParams != nullptr)
        fHostParams->request_flush(fHost);
}

// Non-finite values stop here, before they reach the processor or the host.
void HestranClap::editorValue(uint32_t index, float value) noexcept
{
    if (!isControlId(index) || !std::isfinite(value))
        return;
    // The plug-in's own change: applied here, and told to the host, which does not send it back.
    fProcessor->setParameterValue(index, value);
    // Queues the value read back from the processor, so the host hears what was really stored. The
    // room test lets a value in with at most 1020 of the 1023 usable slots taken, leaving two for
    // a begin and an end. Without room the processor still has the value; only the host's event is
    // skipped.
    if (fEditorEvents.hasRoomForValue())
        fEditorEvents.push({EditorEvent::kValue, index, fProcessor->getParameterValue(index)});
    if (fHostParams != nullptr)
        fHostParams->request_flush(fHost);
    // Lets the host know that the project has unsaved changes.
    if (fHostState != nullptr)
        fHostState->mark_dirty(fHost);
}

} // namespace quorvel::clap
