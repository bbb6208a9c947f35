// The extension tables the plug-in offers and the functions in them, each forwarding to
// the instance. Main-thread calls arriving elsewhere are refused (the host's thread-check
// tells), so a misbehaving host gets an answer instead of a race.
#include "clap/EditorWindow.hpp"
#include "clap/HestranClap.hpp"
#include "clap/ParamView.hpp"

#include <cstring>

namespace quorvel::clap {

namespace {

// Callbacks that need the instance come through here, so the pointer must be one the plug-in
// factory returned.
HestranClap* self(const clap_plugin_t* plugin) noexcept { return HestranClap::from(plugin); }

// Audio ports: one stereo input and one stereo output, 32-bit, processed in place if the
// host wants (the engine reads a frame before it writes it).
constexpr clap_id kInputPortId = 0;
// The two ids differ so that in_place_pair can name the opposite port without ambiguity.
constexpr clap_id kOutputPortId = 1;

// The direction is ignored because the answer is the same for inputs and outputs.
uint32_t audioPortCount(const clap_plugin_t*, bool) { return 1; }

// Index 0 is the one valid index in either direction; on a refusal the host's struct is left
// untouched.
bool audioPortInfo(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index != 0 || info == nullptr)
        return false;
    *info = {};
    info->id = isInput ? kInputPortId : kOutputPortId;
    // The struct was zeroed above and the last byte is never written, so the name stays terminated
    // even if it were cut short.
    std::strncpy(info->name, isInput ? "Audio Input" : "Audio Output", sizeof(info->name) - 1);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    // Each port names the other, input 0 pointing to output 1 and output 1 to input 0, which lets
    // the host pass one buffer for both.
    info->in_place_pair = isInput ? kOutputPortId : kInputPortId;
    return true;
}

const clap_plugin_audio_ports_t kAudioPorts = {audioPortCount, audioPortInfo};

uint32_t paramCount(const clap_plugin_t*) { return kClapParameterCount; }

bool paramInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info)
{
    return info != nullptr && describeParameter(index, *info);
}

// The id is checked before the processor is asked, and the processor's plain value is converted to
// the host's scale on the way out. On a refusal the host's variable keeps its old content.
bool paramValue(const clap_plugin_t* plugin, clap_id id, double* value)
{
    if (value == nullptr || !isParameterId(id))
        return false;
    *value = plainToHostValue(id, self(plugin)->processor().getParameterValue(id));
    return true;
}

bool paramValueToText(const clap_plugin_t*, clap_id id, double value, char* text, uint32_t capacity)
{
    return formatParamText(id, value, text, capacity);
}

bool paramTextToValue(const clap_plugin_t*, clap_id id, const char* text, double* value)
{
    // The null test has to come first, because the parser takes a reference to the host's
    // variable.
    return value != nullptr && parseParamText(id, text, *value);
}

// With process(), this is one of the two places where CLAP accepts events from the plug-in, so
// editor changes can still reach a host that is not processing.
void paramFlush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
{
    self(plugin)->flush(in, out);
}

const clap_plugin_params_t kParams = {paramCount, paramInfo, paramValue, paramValueToText, paramTextToValue,
                                      paramFlush};

bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) { return self(plugin)->saveState(stream); }
bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) { return self(plugin)->loadState(stream); }

const clap_plugin_state_t kState = {stateSave, stateLoad};

bool presetFromLocation(const clap_plugin_t* plugin, uint32_t kind, const char* location, const char* loadKey)
{
    return self(plugin)->loadPreset(kind, location, loadKey);
}

const hestran_clap_plugin_preset_load_t kPresetLoad = {presetFromLocation};

uint32_t noLatency(const clap_plugin_t*) { return 0; }
const clap_plugin_latency_t kLatency = {noLatency};

uint32_t noTail(const clap_plugin_t*) { return 0; }
const hestran_clap_plugin_tail_t kTail = {noTail};

// The thread gate for the gui and timer calls below: off the main thread it yields null, which
// callers turn into false or into doing nothing. A get_size from the audio thread, for example,
// returns false and leaves width and height alone.
EditorWindow* window(const clap_plugin_t* plugin) noexcept
{
    HestranClap* instance = self(plugin);
    return instance->onMainThread() ? &instance->editorWindow() : nullptr;
}

bool guiIsApiSupported(const clap_plugin_t*, const char* api, bool floating)
{
    return EditorWindow::isApiSupported(api, floating);
}

bool guiPreferredApi(const clap_plugin_t*, const char** api, bool* floating)
{
    // Both pointers are tested before either is written, so the host never gets half an answer.
    if (api == nullptr || floating == nullptr)
        return false;
    *api = EditorWindow::preferredApi();
    *floating = false;
    return true;
}

// This only starts the timer and marks the gui as created; the editor itself opens in set_parent,
// so create must come first.
bool guiCreate(const clap_plugin_t* plugin, const char* api, bool floating)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->create(api, floating);
}

void guiDestroy(const clap_plugin_t* plugin)
{
    if (EditorWindow* editor = window(plugin))
        editor->destroy();
}

// The factor is kept even when no editor is open, so a scale set before set_parent is the one the
// editor opens with.
bool guiSetScale(const clap_plugin_t* plugin, double scale)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->setScale(scale);
}

bool guiGetSize(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && width != nullptr && height != nullptr && editor->getSize(*width, *height);
}

bool guiCanResize(const clap_plugin_t*) { return true; }

bool guiResizeHints(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && hints != nullptr && editor->resizeHints(*hints);
}

// Width and height are both input and output: the host's proposal is replaced by the constrained
// size. Nothing is resized here; that takes set_size.
bool guiAdjustSize(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && width != nullptr && height != nullptr && editor->adjustSize(*width, *height);
}

// False does not always mean that nothing happened: a size outside the limits is brought within
// them and still applied, but reported as false because it differs from the request.
bool guiSetSize(const clap_plugin_t* plugin, uint32_t width, uint32_t height)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->setSize(width, height);
}

// Opens the editor inside the host's window. A second call while it is open returns false, so
// moving to another parent takes a destroy and a create first.
bool guiSetParent(const clap_plugin_t* plugin, const clap_window_t* parent)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->setParent(parent);
}

// Embedded only: there is no floating window to keep above another.
bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
// An embedded editor has no window title to set, but the table still needs a function the host can
// call.
void guiSuggestTitle(const clap_plugin_t*, const char*) {}

bool guiShow(const clap_plugin_t* plugin)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->show(true);
}

// Hiding keeps the editor and its timer, so ticks go on and the editor stays up to date until it
// is shown again.
bool guiHide(const clap_plugin_t* plugin)
{
    EditorWindow* editor = window(plugin);
    return editor != nullptr && editor->show(false);
}

// The entries are matched by position. Several share a signature, such as get_size and adjust_size
// or show and hide, so swapping them would still compile.
const clap_plugin_gui_t kGui = {guiIsApiSupported, guiPreferredApi, guiCreate, guiDestroy, guiSetScale,
                                guiGetSize, guiCanResize, guiResizeHints, guiAdjustSize, guiSetSize,
                                guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide};

// Ticks may arrive between create and set_parent; onTimer ignores those, and any timer id other
// than its own.
void timerFired(const clap_plugin_t* plugin, clap_id timer)
{
    if (EditorWindow* editor = window(plugin))
        editor->onTimer(timer);
}

const clap_plugin_timer_support_t kTimerSupport = {timerFired};

} // namespace

// Ids are compared as text, since the host's strings have other addresses, and id must not be
// null. The tables are constant and shared by all instances, so the returned pointer stays valid
// while the module is loaded.
const void* extensionTable(const char* id) noexcept
{
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    // Both ids lead to the same table, so a host that knows only one of them can still load
    // presets.
    if (std::strcmp(id, kClapExtPresetLoad) == 0 || std::strcmp(id, kClapExtPresetLoadDraft) == 0)
        return &kPresetLoad;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    if (std::strcmp(id, kClapExtTail) == 0)
        return &kTail;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &kGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &kTimerSupport;
    // Null is how CLAP says that an extension is not supported.
    return nullptr;
}

} // namespace quorvel::clap
