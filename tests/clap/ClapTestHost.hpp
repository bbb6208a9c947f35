// A small CLAP host for the tests: it loads the built .clap the way hosts do (dlopen, or
// LoadLibraryW on Windows, then clap_entry), and offers the host side a plug-in talks to:
// thread-check, params, state, gui and timer support, event lists and byte streams that
// move a limited number of bytes per call. Every call the plug-in makes into the host is
// recorded with whether it came on the thread CLAP names for it.
#pragma once

#include "clap/entry.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/PresetAbi.hpp"
#include "tests/support/EndlessBytes.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::claptest {

// The loaded module, initialised; deinitialised and unloaded with the object.
class ClapModule
{
public:
    explicit ClapModule(const char* path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool loaded() const noexcept { return fFactory != nullptr; }
    const std::string& error() const noexcept { return fError; }
    const clap_plugin_entry_t* entry() const noexcept { return fEntry; }
    const clap_plugin_factory_t* factory() const noexcept { return fFactory; }

private:
    void* fHandle = nullptr;
    const clap_plugin_entry_t* fEntry = nullptr;
    const clap_plugin_factory_t* fFactory = nullptr;
    std::string fError;
};

// The module of this build, loaded once per test program.
const ClapModule& builtModule();

// What CLAP says about the thread of a host call the plug-in makes.
enum class ThreadRule { kMain, kAnyButAudio, kAny };

class TestHost
{
public:
    // The constructing thread is the main thread.
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const clap_host_t* host() const noexcept { return &fHost; }

    // The thread that runs process() names itself while it does.
    void enterAudioThread() noexcept { fAudioThread.store(std::this_thread::get_id()); }
    void leaveAudioThread() noexcept { fAudioThread.store(std::thread::id()); }

    // Calls into the host made on a thread CLAP does not allow for them: "name on thread".
    std::vector<std::string> threadViolations() const;
    // Every host call by name, in order.
    std::vector<std::string> calls() const;
    int callCount(const std::string& name) const;
    void clearCalls();

    // Host extensions the plug-in may not find: the test leaves them out.
    bool offerThreadCheck = true;
    bool offerTimers = true;
    bool offerPresetLoad = true;
    bool acceptResize = true;
    uint32_t lastResizeWidth = 0;
    uint32_t lastResizeHeight = 0;

    // Timers registered by the plug-in; fired only when the test ticks them.
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    std::vector<Timer> timers() const;
    void tickTimers(const clap_plugin_t* plugin);

    // What the plug-in told the host's preset-load interface: "loaded KEY" or "error KEY: MESSAGE".
    std::vector<std::string> presetLoadReports() const;

    bool onMainThread() const noexcept { return std::this_thread::get_id() == fMainThread; }
    // How often the plug-in asked the thread-check whether it is on the main thread.
    std::atomic<int> threadQueries{0};
    bool onAudioThread() const noexcept { return std::this_thread::get_id() == fAudioThread.load(); }

private:
    void record(const char* name, ThreadRule rule);
    static TestHost* from(const clap_host_t* host) noexcept { return static_cast<TestHost*>(host->host_data); }
    static const void* extension(const clap_host_t* host, const char* id);

    clap_host_t fHost;
    std::thread::id fMainThread;
    std::atomic<std::thread::id> fAudioThread{};
    mutable std::mutex fMutex;
    std::vector<std::string> fCalls;
    std::vector<std::string> fViolations;
    std::vector<Timer> fTimers;
    std::vector<std::string> fPresetLoadReports;
    clap_id fNextTimer = 1;
};

// Events the host sends: parameter values at given times, in time order.
class InputEvents
{
public:
    void addValue(clap_id id, uint32_t time, double value);
    // The same value event in an event space other than CLAP's core one.
    void addValueInSpace(uint16_t space, clap_id id, uint32_t time, double value);
    void addGesture(clap_id id, bool begin);
    void clear() noexcept { fEvents.clear(); }
    const clap_input_events_t* events() const noexcept { return &fList; }

private:
    static uint32_t size(const clap_input_events_t* list);
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

    union Event
    {
        clap_event_header_t header;
        clap_event_param_value_t value;
        clap_event_param_gesture_t gesture;
    };
    std::vector<Event> fEvents;
    clap_input_events_t fList{this, size, get};
};

// Events the plug-in sends back, kept in order. Capacity is reserved up front, so pushing
// allocates nothing until it is full (then it refuses, as a host's fixed queue would).
class OutputEvents
{
public:
    struct Recorded
    {
        uint16_t type;
        clap_id id;
        double value;  // for values
    };

    explicit OutputEvents(size_t capacity = 4096);
    const clap_output_events_t* events() const noexcept { return &fList; }
    const std::vector<Recorded>& recorded() const noexcept { return fRecorded; }
    void clear() noexcept { fRecorded.clear(); }
    // The values sent for a parameter, in order.
    std::vector<double> valuesOf(clap_id id) const;
    bool refuseAll = false;

private:
    static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

    std::vector<Recorded> fRecorded;
    clap_output_events_t fList{this, tryPush};
};

// A byte stream in memory that moves at most a given number of bytes per call; a stream
// can be told to fail its n-th call.
class MemoryOutput
{
public:
    explicit MemoryOutput(int64_t maxPerCall = 1 << 30) : fMaxPerCall(maxPerCall) {}
    const clap_ostream_t* stream() const noexcept { return &fStream; }
    const std::vector<uint8_t>& bytes() const noexcept { return fBytes; }
    int calls() const noexcept { return fCalls; }
    int failAtCall = 0;   // 1-based; 0 never
    bool acceptNothing = false;

private:
    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size);

    std::vector<uint8_t> fBytes;
    int64_t fMaxPerCall;
    int fCalls = 0;
    clap_ostream_t fStream{this, write};
};

class MemoryInput
{
public:
    explicit MemoryInput(std::vector<uint8_t> bytes, int64_t maxPerCall = 1 << 30)
        : fBytes(std::move(bytes)), fMaxPerCall(maxPerCall)
    {
    }
    const clap_istream_t* stream() const noexcept { return &fStream; }
    int calls() const noexcept { return fCalls; }
    int failAtCall = 0;

private:
    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size);

    std::vector<uint8_t> fBytes;
    size_t fPosition = 0;
    int64_t fMaxPerCall;
    int fCalls = 0;
    clap_istream_t fStream{this, read};
};

// A host stream that never ends (EndlessBytes); once those give up, it fails (-1).
class EndlessInput
{
public:
    explicit EndlessInput(std::string pattern, std::string opening = {})
        : fBytes(std::move(pattern), std::move(opening))
    {
    }
    const clap_istream_t* stream() const noexcept { return &fStream; }
    uint64_t delivered() const noexcept { return fBytes.delivered(); }

private:
    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size);

    test::EndlessBytes fBytes;
    clap_istream_t fStream{this, read};
};

// One plug-in instance of the built module, created and initialised for a host.
class PluginInstance
{
public:
    explicit PluginInstance(TestHost& host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const clap_plugin_t* plugin() const noexcept { return fPlugin; }
    bool initialised() const noexcept { return fInitialised; }
    template <class T>
    const T* extension(const char* id) const
    {
        return static_cast<const T*>(fPlugin->get_extension(fPlugin, id));
    }
    const clap_plugin_params_t* params() const { return extension<clap_plugin_params_t>(CLAP_EXT_PARAMS); }
    const clap_plugin_state_t* state() const { return extension<clap_plugin_state_t>(CLAP_EXT_STATE); }
    const clap_plugin_gui_t* gui() const { return extension<clap_plugin_gui_t>(CLAP_EXT_GUI); }

    bool activate(double rate, uint32_t maxFrames = 4096);
    void deactivate();
    double value(clap_id id) const;

    // One block of stereo audio on the calling thread (named as the audio thread meanwhile).
    clap_process_status process(const float* const* in, float* const* out, uint32_t frames,
                                const InputEvents* events = nullptr, OutputEvents* output = nullptr);
    void flush(const InputEvents* events, OutputEvents* output);

    std::vector<uint8_t> save(int64_t maxPerCall = 1 << 30);
    bool load(const std::vector<uint8_t>& bytes, int64_t maxPerCall = 1 << 30);

private:
    TestHost& fHost;
    const clap_plugin_t* fPlugin = nullptr;
    bool fInitialised = false;
    bool fActive = false;
};

} // namespace quorvel::claptest
