/*
 * Implements the host side of CLAP for tests, so that a plug-in binary can be loaded, driven and
 * observed in one process. ClapModule loads the binary and yields its factory, from which
 * PluginInstance creates and initialises a plug-in bound to a TestHost. Calls the plug-in makes
 * back arrive through C function tables, and each callback recovers its object from host_data or
 * ctx. TestHost logs those calls by name and notes thread violations under one mutex, while the
 * event lists and memory streams hold what passes between the two sides. A PluginInstance must be
 * destroyed before its TestHost, because it keeps a reference and the plug-in holds the host
 * pointer.
 */
#include "tests/clap/ClapTestHost.hpp"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorvel::claptest {

// Loads in stages: library, clap_entry, init, factory. A failing stage leaves its reason in fError
// and the later pointers null, so loaded() is true only when the last stage succeeded.
ClapModule::ClapModule(const char* path)
{
#ifdef _WIN32
    // With -1 as the input length the count includes the terminating zero, so the second
    // conversion writes a terminated string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    // A failed conversion gives length 0; one zero character is still allocated, so LoadLibraryW
    // gets an empty path and the failure is reported below.
    std::wstring widePath(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath.data(), length);
    HMODULE handle = LoadLibraryW(widePath.c_str());
    if (handle == nullptr)
    {
        fError = "LoadLibraryW failed with error " + std::to_string(GetLastError()) + " for " + path;
        return;
    }
    fHandle = handle;
    fEntry = reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(handle, "clap_entry"));
#else
    // RTLD_NOW resolves symbols here, so a missing one fails the load with a message instead of
    // failing later in the middle of a test. RTLD_LOCAL keeps the module's symbols out of later
    // lookups by other libraries.
    fHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (fHandle == nullptr)
    {
        const char* message = dlerror();
        fError = message != nullptr ? message : "dlopen failed";
        return;
    }
    fEntry = static_cast<const clap_plugin_entry_t*>(dlsym(fHandle, "clap_entry"));
#endif
    if (fEntry == nullptr)
    {
        fError = "no clap_entry in " + std::string(path);
        return;
    }
    if (!fEntry->init(path))
    {
        fError = "clap_entry.init failed";
        // Clearing the pointer keeps the destructor from calling deinit after an init that failed.
        // The library handle stays set and is still released.
        fEntry = nullptr;
        return;
    }
    fFactory = static_cast<const clap_plugin_factory_t*>(fEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // fEntry stays set here: init succeeded, so the destructor still owes a deinit.
    if (fFactory == nullptr)
        fError = "no plug-in factory";
}

// deinit runs first because its code lives in the library that is unloaded next.
ClapModule::~ClapModule()
{
    if (fEntry != nullptr)
        fEntry->deinit();
#ifdef _WIN32
    if (fHandle != nullptr)
        FreeLibrary(static_cast<HMODULE>(fHandle));
#else
    if (fHandle != nullptr)
        dlclose(fHandle);
#endif
}

const ClapModule& builtModule()
{
    // The local static is initialised on the first call, even with several threads calling, and
    // lives until the program exits. A failed load is kept too and not retried, so callers check
    // factory() or loaded().
    static const ClapModule module(HESTRAN_CLAP_BINARY);
    return module;
}

namespace {

const char* const kPluginId = "quorvel.hestran";

bool threadCheckMain(const clap_host_t* host)
{
    auto* self = static_cast<TestHost*>(host->host_data);
    // Only the main-thread question is counted; threadCheckAudio leaves threadQueries alone.
    self->threadQueries.fetch_add(1);
    return self->onMainThread();
}
bool threadCheckAudio(const clap_host_t* host)
{
    return static_cast<TestHost*>(host->host_data)->onAudioThread();
}
const clap_host_thread_check_t kThreadCheck = {threadCheckMain, threadCheckAudio};

} // namespace

TestHost::TestHost() : fMainThread(std::this_thread::get_id())
{
    fHost.clap_version = CLAP_VERSION;
    // from() and the thread-check functions turn this pointer back into the TestHost, so the
    // object must stay at one address; copying is deleted in the class.
    fHost.host_data = this;
    fHost.name = "Hestran test host";
    fHost.vendor = "Quorvel";
    fHost.url = "";
    fHost.version = "1";
    fHost.get_extension = extension;
    fHost.request_restart = [](const clap_host_t* h) { from(h)->record("request_restart", ThreadRule::kAny); };
    fHost.request_process = [](const clap_host_t* h) { from(h)->record("request_process", ThreadRule::kAny); };
    fHost.request_callback = [](const clap_host_t* h) { from(h)->record("request_callback", ThreadRule::kAny); };
    fTimers.reserve(16);
    fCalls.reserve(1024);
}

TestHost::~TestHost() = default;

// Compares the calling thread with the rule and logs the call whether or not it is allowed. A test
// that runs process() on its main thread is on both threads at once: params.request_flush from
// there becomes "params.request_flush on the audio thread", while a kMain call passes. This locks
// fMutex, which is not recursive, so callers must not hold it.
void TestHost::record(const char* name, ThreadRule rule)
{
    const bool main = onMainThread();
    const bool audio = onAudioThread();
    const std::lock_guard<std::mutex> lock(fMutex);
    fCalls.emplace_back(name);
    const bool allowed = rule == ThreadRule::kAny || (rule == ThreadRule::kMain && main)
                         || (rule == ThreadRule::kAnyButAudio && !audio);
    if (!allowed)
        fViolations.push_back(std::string(name) + (audio ? " on the audio thread" : " off the main thread"));
}

std::vector<std::string> TestHost::threadViolations() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fViolations;
}

std::vector<std::string> TestHost::calls() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fCalls;
}

int TestHost::callCount(const std::string& name) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<int>(std::count(fCalls.begin(), fCalls.end(), name));
}

// Empties only the call log. Violations, timers and preset reports stay, so a thread violation
// from before the clear is still found at the end of a test.
void TestHost::clearCalls()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    fCalls.clear();
}

std::vector<std::string> TestHost::presetLoadReports() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fPresetLoadReports;
}

std::vector<TestHost::Timer> TestHost::timers() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fTimers;
}

void TestHost::tickTimers(const clap_plugin_t* plugin)
{
    const auto* support =
        static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    if (support == nullptr)
        return;
    // timers() returns a copy and releases the mutex, so on_timer may register or unregister
    // timers without a deadlock or a broken loop. A timer added during the round waits for the
    // next one; one removed during it is still called if its turn was to come. Each timer fires
    // once per tick, whatever its period.
    for (const Timer& timer : timers())
        support->on_timer(plugin, timer.id);
}

// Answers the plug-in's lookup by extension id, with null for an unknown id or one the test has
// switched off. The tables are static and shared by every TestHost, so their callbacks must find
// the host through from(h) and capture nothing. The offer flags are read at each lookup; changing
// one does not take back a table already handed out.
const void* TestHost::extension(const clap_host_t* host, const char* id)
{
    TestHost* self = from(host);
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return self->offerThreadCheck ? &kThreadCheck : nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
    {
        static const clap_host_params_t params = {
            [](const clap_host_t* h, clap_param_rescan_flags) { from(h)->record("params.rescan", ThreadRule::kMain); },
            [](const clap_host_t* h, clap_id, clap_param_clear_flags) {
                from(h)->record("params.clear", ThreadRule::kMain);
            },
            [](const clap_host_t* h) { from(h)->record("params.request_flush", ThreadRule::kAnyButAudio); },
        };
        return &params;
    }
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
    {
        static const clap_host_state_t state = {
            [](const clap_host_t* h) { from(h)->record("state.mark_dirty", ThreadRule::kMain); },
        };
        return &state;
    }
    if (std::strcmp(id, kClapExtPresetLoad) == 0)
    {
        if (!self->offerPresetLoad)
            return nullptr;
        static const hestran_clap_host_preset_load_t presetLoad = {
            [](const clap_host_t* h, uint32_t, const char*, const char* key, int32_t, const char* message) {
                TestHost* self = from(h);
                // record() takes and releases fMutex itself, so it has to come before the lock
                // below; the other way round would deadlock.
                self->record("preset_load.on_error", ThreadRule::kMain);
                const std::lock_guard<std::mutex> lock(self->fMutex);
                self->fPresetLoadReports.push_back(std::string("error ") + (key != nullptr ? key : "(null)") + ": "
                                                   + (message != nullptr ? message : "(null)"));
            },
            [](const clap_host_t* h, uint32_t, const char*, const char* key) {
                TestHost* self = from(h);
                self->record("preset_load.loaded", ThreadRule::kMain);
                const std::lock_guard<std::mutex> lock(self->fMutex);
                self->fPresetLoadReports.push_back(std::string("loaded ") + (key != nullptr ? key : "(null)"));
            },
        };
        return &presetLoad;
    }
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
    {
        static const clap_host_latency_t latency = {
            [](const clap_host_t* h) { from(h)->record("latency.changed", ThreadRule::kMain); },
        };
        return &latency;
    }
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
    {
        static const clap_host_gui_t gui = {
            [](const clap_host_t* h) { from(h)->record("gui.resize_hints_changed", ThreadRule::kAny); },
            [](const clap_host_t* h, uint32_t width, uint32_t height) {
                TestHost* self = from(h);
                self->record("gui.request_resize", ThreadRule::kAny);
                // The requested size is kept even when acceptResize is false, so a test can see
                // what was asked for and refused.
                self->lastResizeWidth = width;
                self->lastResizeHeight = height;
                return self->acceptResize;
            },
            [](const clap_host_t* h) { from(h)->record("gui.request_show", ThreadRule::kAny); return false; },
            [](const clap_host_t* h) { from(h)->record("gui.request_hide", ThreadRule::kAny); return false; },
            [](const clap_host_t* h, bool) { from(h)->record("gui.closed", ThreadRule::kMain); },
        };
        return &gui;
    }
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
    {
        if (!self->offerTimers)
            return nullptr;
        static const clap_host_timer_support_t timers = {
            [](const clap_host_t* h, uint32_t period, clap_id* timer) {
                TestHost* self = from(h);
                self->record("timer.register", ThreadRule::kMain);
                // The lock covers both taking the id and storing the timer. Ids count up from 1
                // and are not reused after an unregister.
                const std::lock_guard<std::mutex> lock(self->fMutex);
                *timer = self->fNextTimer++;
                self->fTimers.push_back({*timer, period});
                return true;
            },
            [](const clap_host_t* h, clap_id timer) {
                TestHost* self = from(h);
                self->record("timer.unregister", ThreadRule::kMain);
                const std::lock_guard<std::mutex> lock(self->fMutex);
                const auto found = std::find_if(self->fTimers.begin(), self->fTimers.end(),
                                                [timer](const Timer& t) { return t.id == timer; });
                // An unknown or already removed id returns false, though the call has been logged
                // by then.
                if (found == self->fTimers.end())
                    return false;
                self->fTimers.erase(found);
                return true;
            },
        };
        return &timers;
    }
    return nullptr;
}

void InputEvents::addValue(clap_id id, uint32_t time, double value)
{
    addValueInSpace(CLAP_CORE_EVENT_SPACE_ID, id, time, value);
}

// Builds the event and appends it without sorting. CLAP expects the list in time order, so callers
// add events with rising times.
void InputEvents::addValueInSpace(uint16_t space, clap_id id, uint32_t time, double value)
{
    Event event{};
    event.value.header = {sizeof(clap_event_param_value_t), time, space, CLAP_EVENT_PARAM_VALUE, 0};
    event.value.param_id = id;
    // In CLAP, -1 is the wildcard for note, port, channel and key, so the value addresses the
    // parameter as a whole.
    event.value.note_id = -1;
    event.value.port_index = -1;
    event.value.channel = -1;
    event.value.key = -1;
    event.value.value = value;
    fEvents.push_back(event);
}

// Gestures are stamped with time 0, so they belong before value events with a later time.
void InputEvents::addGesture(clap_id id, bool begin)
{
    Event event{};
    event.gesture.header = {sizeof(clap_event_param_gesture_t), 0, CLAP_CORE_EVENT_SPACE_ID,
                            static_cast<uint16_t>(begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END), 0};
    event.gesture.param_id = id;
    fEvents.push_back(event);
}

uint32_t InputEvents::size(const clap_input_events_t* list)
{
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->fEvents.size());
}

const clap_event_header_t* InputEvents::get(const clap_input_events_t* list, uint32_t index)
{
    const auto& events = static_cast<const InputEvents*>(list->ctx)->fEvents;
    // Every event struct begins with its header, so the header's address is also that of the whole
    // event, and the plug-in casts it by type. The pointer holds only until the list is changed,
    // as adding an event may move the storage.
    return index < events.size() ? &events[index].header : nullptr;
}

OutputEvents::OutputEvents(size_t capacity)
{
    fRecorded.reserve(capacity);
}

std::vector<double> OutputEvents::valuesOf(clap_id id) const
{
    std::vector<double> values;
    for (const Recorded& event : fRecorded)
        if (event.type == CLAP_EVENT_PARAM_VALUE && event.id == id)
            values.push_back(event.value);
    return values;
}

// Copies the fields the tests look at, since the event belongs to the plug-in and need not outlive
// the call. Comparing size with capacity means push_back never reallocates; clear() keeps the
// capacity, so a cleared list takes as many events again. The null test must stay ahead of the
// read of space_id.
bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* event)
{
    auto* self = static_cast<OutputEvents*>(list->ctx);
    if (self->refuseAll || self->fRecorded.size() == self->fRecorded.capacity() || event == nullptr
        || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    // These defaults remain for event types not handled below; a gesture gets its id but keeps the
    // value 0.0.
    Recorded recorded{event->type, CLAP_INVALID_ID, 0.0};
    if (event->type == CLAP_EVENT_PARAM_VALUE)
    {
        const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
        recorded.id = value->param_id;
        recorded.value = value->value;
    }
    else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
    {
        recorded.id = reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id;
    }
    self->fRecorded.push_back(recorded);
    return true;
}

// Takes at most fMaxPerCall bytes and returns how many, so the plug-in must loop: 10 bytes at 4
// per call go as 4, 4 and 2.
int64_t MemoryOutput::write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
    auto* self = static_cast<MemoryOutput*>(stream->ctx);
    ++self->fCalls;
    // The counter is already raised, so the first call is 1 and a failAtCall of 0 never matches. A
    // failed call stores nothing.
    if (self->failAtCall == self->fCalls)
        return -1;
    if (self->acceptNothing)
        return 0;
    const auto count = static_cast<size_t>(std::min<uint64_t>(size, static_cast<uint64_t>(self->fMaxPerCall)));
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    self->fBytes.insert(self->fBytes.end(), bytes, bytes + count);
    return static_cast<int64_t>(count);
}

int64_t MemoryInput::read(const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto* self = static_cast<MemoryInput*>(stream->ctx);
    ++self->fCalls;
    if (self->failAtCall == self->fCalls)
        return -1;
    const size_t left = self->fBytes.size() - self->fPosition;
    // The smallest of request, limit and remainder. At the end the remainder is 0 and so is the
    // result, which is how a CLAP stream reports its end.
    const auto count = static_cast<size_t>(
        std::min<uint64_t>({size, static_cast<uint64_t>(self->fMaxPerCall), static_cast<uint64_t>(left)}));
    if (count > 0)
        std::memcpy(buffer, self->fBytes.data() + self->fPosition, count);
    self->fPosition += count;
    return static_cast<int64_t>(count);
}

int64_t EndlessInput::read(const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto* self = static_cast<EndlessInput*>(stream->ctx);
    // No per-call limit here: a request is filled whole or fails with -1.
    return self->fBytes.fill(static_cast<char*>(buffer), size) ? static_cast<int64_t>(size) : -1;
}

// Without a factory or a created plug-in, fPlugin stays null and initialised() false. The other
// methods use fPlugin unchecked, so a test must have a plug-in before calling them.
PluginInstance::PluginInstance(TestHost& host) : fHost(host)
{
    const clap_plugin_factory_t* factory = builtModule().factory();
    if (factory == nullptr)
        return;
    fPlugin = factory->create_plugin(factory, host.host(), kPluginId);
    if (fPlugin != nullptr)
        fInitialised = fPlugin->init(fPlugin);
}

PluginInstance::~PluginInstance()
{
    if (fPlugin == nullptr)
        return;
    // CLAP requires a plug-in to be deactivated before it is destroyed. One whose init failed is
    // destroyed as well.
    if (fActive)
        fPlugin->deactivate(fPlugin);
    fPlugin->destroy(fPlugin);
}

// An active plug-in is deactivated first, so a test can change rate or block size with a single
// call. If activation fails, fActive is false and the destructor skips deactivate.
bool PluginInstance::activate(double rate, uint32_t maxFrames)
{
    if (fActive)
        deactivate();
    fActive = fPlugin->activate(fPlugin, rate, 1, maxFrames);
    return fActive;
}

void PluginInstance::deactivate()
{
    if (fActive)
        fPlugin->deactivate(fPlugin);
    fActive = false;
}

double PluginInstance::value(clap_id id) const
{
    // An unlikely starting value, so a get_value that writes nothing shows up in a comparison
    // instead of passing as 0.
    double value = -12345.0;
    params()->get_value(fPlugin, id, &value);
    return value;
}

clap_process_status PluginInstance::process(const float* const* in, float* const* out, uint32_t frames,
                                            const InputEvents* events, OutputEvents* output)
{
    static const InputEvents kNoEvents;
    // Shared by all instances and allocated on the first call only, then emptied for each block
    // that has no output list of its own.
    static OutputEvents discarded(1 << 16);
    if (output == nullptr)
    {
        discarded.clear();
        output = &discarded;
    }
    clap_audio_buffer_t input{};
    // The CLAP struct has one non-const pointer type for both directions, hence the cast. Input
    // and output may be the same buffers, which makes the block in-place.
    input.data32 = const_cast<float**>(in);
    input.channel_count = 2;
    clap_audio_buffer_t outputBuffer{};
    outputBuffer.data32 = const_cast<float**>(out);
    outputBuffer.channel_count = 2;
    clap_process_t process{};
    // In CLAP, -1 says that no steady time is available.
    process.steady_time = -1;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &outputBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = (events != nullptr ? events : &kNoEvents)->events();
    process.out_events = output->events();
    // Only the plug-in's process() is bracketed, so host calls made inside it count as
    // audio-thread calls. Afterwards the stored id is the empty one, which matches no running
    // thread.
    fHost.enterAudioThread();
    const clap_process_status status = fPlugin->process(fPlugin, &process);
    fHost.leaveAudioThread();
    return status;
}

// Runs on the calling thread without naming it the audio thread, so the plug-in may make
// main-thread calls into the host here if the test is on its main thread.
void PluginInstance::flush(const InputEvents* events, OutputEvents* output)
{
    static const InputEvents kNoEvents;
    OutputEvents discarded;
    params()->flush(fPlugin, (events != nullptr ? events : &kNoEvents)->events(),
                    (output != nullptr ? output : &discarded)->events());
}

// A small maxPerCall makes the plug-in write its state in pieces. A failed save gives an empty
// vector, whatever had been written before.
std::vector<uint8_t> PluginInstance::save(int64_t maxPerCall)
{
    MemoryOutput output(maxPerCall);
    if (!state()->save(fPlugin, output.stream()))
        return {};
    return output.bytes();
}

// The stream works on its own copy of the bytes and lives only for this call.
bool PluginInstance::load(const std::vector<uint8_t>& bytes, int64_t maxPerCall)
{
    MemoryInput input(bytes, maxPerCall);
    return state()->load(fPlugin, input.stream());
}

} // namespace quorvel::claptest
