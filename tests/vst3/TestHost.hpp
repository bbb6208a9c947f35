// A small VST3 host for the tests: it loads the built module the way hosts do (dlopen, or
// LoadLibraryW on Windows, then GetPluginFactory) and offers the host-side objects a plug-in
// talks to: byte streams, parameter change lists and a component handler.
#pragma once

#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/unit.h"

#include "tests/support/EndlessBytes.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::vst3test {

// The loaded module; unloaded with the object.
class Module
{
public:
    explicit Module(const char* binaryPath);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const noexcept { return fFactory != nullptr; }
    const std::string& error() const noexcept { return fError; }
    v3_plugin_factory** factory() const noexcept { return fFactory; }
    void* symbol(const char* name) const noexcept;

    // A new instance of the class, asked for the interface iid; nullptr on failure.
    template <class T>
    T** create(const v3_tuid classId, const v3_tuid iid) const
    {
        void* instance = nullptr;
        if (v3_cpp_obj(fFactory)->create_instance(fFactory, classId, iid, &instance) != V3_OK)
            return nullptr;
        return static_cast<T**>(instance);
    }

private:
    void* fHandle = nullptr;
    v3_plugin_factory** fFactory = nullptr;
    std::string fError;
};

template <class T, class U>
T** queryInterface(U** object, const v3_tuid iid)
{
    void* found = nullptr;
    if (v3_cpp_obj_query_interface(object, iid, reinterpret_cast<void***>(&found)) != V3_OK)
        return nullptr;
    return static_cast<T**>(found);
}

template <class T>
uint32_t release(T** object)
{
    return v3_cpp_obj_unref(object);
}

// A byte stream in memory that moves at most a given number of bytes per call.
class MemoryStream
{
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}, int32_t maxPerCall = 1 << 30);

    v3_bstream** host() noexcept { return reinterpret_cast<v3_bstream**>(const_cast<Table**>(&fTable)); }
    const std::vector<uint8_t>& bytes() const noexcept { return fBytes; }
    int writeCalls() const noexcept { return fWriteCalls; }
    int readCalls() const noexcept { return fReadCalls; }
    void rewind() noexcept { fPosition = 0; }

private:
    struct Table : v3_funknown
    {
        v3_bstream stream;
    };
    static const Table kTable;

    const Table* fTable = &kTable;
    std::vector<uint8_t> fBytes;
    size_t fPosition = 0;
    int32_t fMaxPerCall;
    int fWriteCalls = 0;
    int fReadCalls = 0;
};

// A host stream that never ends (EndlessBytes); once those give up, it fails with kGaveUp.
class EndlessStream
{
public:
    static constexpr v3_result kGaveUp = 77;

    explicit EndlessStream(std::string pattern, std::string opening = {});

    v3_bstream** host() noexcept { return reinterpret_cast<v3_bstream**>(const_cast<Table**>(&fTable)); }
    uint64_t delivered() const noexcept { return fBytes.delivered(); }

private:
    struct Table : v3_funknown
    {
        v3_bstream stream;
    };
    static const Table kTable;

    const Table* fTable = &kTable;
    test::EndlessBytes fBytes;
};

// One parameter's points within a block.
struct ParamPoint
{
    int32_t offset;
    double value;
};

// A parameter change list, both for the host's input and for the plug-in's output changes.
class ParameterChanges
{
public:
    ParameterChanges();

    v3_param_changes** host() noexcept { return reinterpret_cast<v3_param_changes**>(const_cast<Table**>(&fTable)); }
    void add(uint32_t id, int32_t offset, double value);
    void clear() noexcept;
    // The points of the queue with this id, or none.
    std::vector<ParamPoint> pointsOf(uint32_t id) const;
    size_t queueCount() const noexcept { return fUsed; }

private:
    struct Queue
    {
        struct Table : v3_funknown
        {
            v3_param_value_queue queue;
        };
        const Table* table;
        uint32_t id = 0;
        std::vector<ParamPoint> points;
    };
    struct Table : v3_funknown
    {
        v3_param_changes changes;
    };
    static const Table kTable;
    static const Queue::Table kQueueTable;

    Queue* queueFor(uint32_t id, int32_t* index);

    const Table* fTable = &kTable;
    std::vector<Queue> fQueues;  // reserved up front: hosts keep queue pointers
    size_t fUsed = 0;
};

// Records what the controller asks of the host.
class ComponentHandler
{
    // First member: the host pointer is the object's address.
    struct Table : v3_funknown
    {
        v3_component_handler handler;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

public:
    v3_component_handler** host() noexcept { return reinterpret_cast<v3_component_handler**>(const_cast<Table**>(&fTable)); }

    std::atomic<int> restartCalls{0};
    std::atomic<int> lastRestartFlags{0};
    std::atomic<int> performEdits{0};
    std::atomic<int> references{0};
    // Called inside restart_component, as a host would re-read values there.
    void (*onRestart)(void* context) = nullptr;
    void* restartContext = nullptr;
};

// Speaker arrangement of one stereo bus.
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;

std::string fromUtf16(const int16_t* text);
void toUtf16(const char* text, int16_t* target, size_t capacity);

} // namespace quorvel::vst3test
