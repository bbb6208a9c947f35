/*
 * Loads a plug-in module and plays the host towards it with hand-built VST3 interface tables.
 * Module opens the library, calls its entry point and then asks for the factory, while its
 * destructor runs the exit point before unloading. Each stream, change list or handler begins with
 * a pointer to a static table of captureless lambdas, and these turn the pointer they receive back
 * into the object with self(). Reference counts free nothing here: the test owns these objects and
 * must keep them alive while the plug-in can still call them.
 */
#include "tests/vst3/TestHost.hpp"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX  // std::min and std::max below, not the macros
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quorvel::vst3test {

// Loading, looking up and unloading, and the entry points called around them: on Windows
// InitDll and ExitDll, elsewhere ModuleEntry (given the handle) and ModuleExit.
namespace {

#ifdef _WIN32
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";

void* openModule(const char* path, std::string& error)
{
    // With a length of -1 the first call returns the number of wide characters including the
    // terminator, so "a.vst3" gives 7. The string is therefore one longer than the text, and
    // c_str() below ends the path at the converted terminator.
    std::wstring widePath(MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath.data(), static_cast<int>(widePath.size()));
    HMODULE handle = LoadLibraryW(widePath.c_str());
    if (handle == nullptr)
        error = "LoadLibraryW failed with error " + std::to_string(GetLastError()) + " for " + path;
    return reinterpret_cast<void*>(handle);
}
void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeModule(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
// Takes the handle only to match the other platform's signature, so that the constructor can call
// either one the same way.
bool callEntry(void* function, void*) { return reinterpret_cast<bool (*)()>(function)(); }
#else
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";

void* openModule(const char* path, std::string& error)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call. RTLD_LOCAL keeps the module's symbols out of the lookup of libraries loaded
    // afterwards.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        error = dlerror();
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeModule(void* handle) { dlclose(handle); }
bool callEntry(void* function, void* handle) { return reinterpret_cast<bool (*)(void*)>(function)(handle); }
#endif

} // namespace

// loaded() goes by fFactory, so each early return leaves the object unloaded with the reason in
// fError. The handle is kept even then, which lets the destructor still close the library.
Module::Module(const char* binaryPath)
{
    fHandle = openModule(binaryPath, fError);
    if (fHandle == nullptr)
        return;
    using FactoryFunction = void* (*)();
    // Both symbols are looked up before either is called, so a module without a factory function
    // is never entered.
    void* moduleEntry = symbol(kEntryName);
    auto getFactory = reinterpret_cast<FactoryFunction>(symbol("GetPluginFactory"));
    if (moduleEntry == nullptr || getFactory == nullptr)
    {
        fError = std::string(kEntryName) + " or GetPluginFactory missing";
        return;
    }
    if (!callEntry(moduleEntry, fHandle))
    {
        fError = std::string(kEntryName) + " failed";
        return;
    }
    // Asked for only after the entry point has returned true, since the module may set up there
    // what its factory needs.
    fFactory = static_cast<v3_plugin_factory**>(getFactory());
    if (fFactory == nullptr)
        fError = "GetPluginFactory returned nothing";
}

Module::~Module()
{
    if (fHandle == nullptr)
        return;
    using ExitFunction = bool (*)();
    if (auto moduleExit = reinterpret_cast<ExitFunction>(symbol(kExitName)))
        moduleExit();
    // Comes last because the exit function is code inside the library. Instances and factory
    // pointers obtained from the module are dangling from here on, so tests must release them
    // before the Module goes.
    closeModule(fHandle);
}

void* Module::symbol(const char* name) const noexcept
{
    // The null check matters with glibc, where a null handle is RTLD_DEFAULT and dlsym would
    // search the whole process instead of failing.
    return fHandle != nullptr ? findSymbol(fHandle, name) : nullptr;
}

// --- MemoryStream -------------------------------------------------------------------------

namespace {

v3_result queryNothing(void*, const v3_tuid, void** object)
{
    *object = nullptr;
    return V3_NO_INTERFACE;
}
// Serves as both ref and unref. The constant 1 tells the plug-in that the object is still alive,
// however often it releases it.
uint32_t countNothing(void*) { return 1; }

// Valid only while the table pointer is the first member of T and T has no virtual functions,
// because a member or vtable pointer placed before it would shift the address.
template <class T>
T* self(void* pointer)
{
    return reinterpret_cast<T*>(pointer);
}

} // namespace

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, int32_t maxPerCall)
    : fBytes(std::move(bytes)), fMaxPerCall(maxPerCall)
{
}

// The stream's methods get the address of fTable, which is the object's address.
const MemoryStream::Table MemoryStream::kTable = {
    {queryNothing, countNothing, countNothing},
    {
        [](void* pointer, void* buffer, int32_t size, int32_t* done) -> v3_result {
            auto* stream = self<MemoryStream>(pointer);
            ++stream->fReadCalls;
            // Cannot wrap around: reads advance by at most what is left, writes move to the end
            // and seeks are clamped, so the position never exceeds the size.
            const size_t left = stream->fBytes.size() - stream->fPosition;
            // The smallest of what is left, what was asked for and the limit per call. With 164
            // bytes and a limit of 10, sixteen reads of 10 are followed by one of 4. At the end
            // the count is 0 and the result is still V3_OK, so a reader has to look at the count
            // to notice the end.
            const size_t count = std::min<size_t>({left, static_cast<size_t>(std::max(size, 0)),
                                                   static_cast<size_t>(stream->fMaxPerCall)});
            if (count > 0)
                std::memcpy(buffer, stream->fBytes.data() + stream->fPosition, count);
            stream->fPosition += count;
            if (done != nullptr)
                *done = static_cast<int32_t>(count);
            return V3_OK;
        },
        [](void* pointer, void* buffer, int32_t size, int32_t* done) -> v3_result {
            auto* stream = self<MemoryStream>(pointer);
            ++stream->fWriteCalls;
            const size_t count = std::min<size_t>(static_cast<size_t>(std::max(size, 0)),
                                                  static_cast<size_t>(stream->fMaxPerCall));
            const auto* bytes = static_cast<const uint8_t*>(buffer);
            // Appends wherever the position was, so writing after a rewind or a seek extends the
            // block and never overwrites it.
            stream->fBytes.insert(stream->fBytes.end(), bytes, bytes + count);
            stream->fPosition = stream->fBytes.size();
            if (done != nullptr)
                *done = static_cast<int32_t>(count);
            return V3_OK;
        },
        [](void* pointer, int64_t position, int32_t mode, int64_t* result) -> v3_result {
            auto* stream = self<MemoryStream>(pointer);
            int64_t base = mode == V3_SEEK_SET ? 0
                         : mode == V3_SEEK_CUR ? static_cast<int64_t>(stream->fPosition)
                                               : static_cast<int64_t>(stream->fBytes.size());
            // Targets outside the data are clamped, not refused. In 164 bytes, -4 from the end
            // gives 160 and +10 from the end gives 164.
            const int64_t target = std::clamp<int64_t>(base + position, 0, stream->fBytes.size());
            stream->fPosition = static_cast<size_t>(target);
            if (result != nullptr)
                *result = target;
            return V3_OK;
        },
        [](void* pointer, int64_t* position) -> v3_result {
            *position = static_cast<int64_t>(self<MemoryStream>(pointer)->fPosition);
            return V3_OK;
        },
    },
};

// --- EndlessStream -----------------------------------------------------------------------

EndlessStream::EndlessStream(std::string pattern, std::string opening)
    : fBytes(std::move(pattern), std::move(opening))
{
}

const EndlessStream::Table EndlessStream::kTable = {
    {queryNothing, countNothing, countNothing},
    {
        [](void* pointer, void* buffer, int32_t size, int32_t* done) -> v3_result {
            auto* stream = self<EndlessStream>(pointer);
            if (done != nullptr)
                *done = 0;
            // Delivers the whole request or fails. The count was set to 0 beforehand, so a failed
            // call reports no bytes.
            if (!stream->fBytes.fill(static_cast<char*>(buffer), static_cast<uint64_t>(std::max(size, 0))))
                return kGaveUp;
            if (done != nullptr)
                *done = std::max(size, 0);
            return V3_OK;
        },
        [](void*, void*, int32_t, int32_t* done) -> v3_result {
            if (done != nullptr)
                *done = 0;
            return V3_NOT_IMPLEMENTED;
        },
        // It has no end to seek to and no position worth telling.
        [](void*, int64_t, int32_t, int64_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void*, int64_t*) -> v3_result { return V3_NOT_IMPLEMENTED; },
    },
};

// --- ParameterChanges ---------------------------------------------------------------------

namespace {
constexpr size_t kMaxQueues = 64;
}

ParameterChanges::ParameterChanges()
{
    // The only resize. Plug-ins hold the addresses of queues, and growing the vector later would
    // move them.
    fQueues.resize(kMaxQueues);
    for (auto& queue : fQueues)
        queue.table = &kQueueTable;
}

void ParameterChanges::clear() noexcept
{
    // Only queues in use hold points: a host's clearing costs what it used, not its capacity.
    for (size_t i = 0; i < fUsed; ++i)
        fQueues[i].points.clear();
    fUsed = 0;
}

ParameterChanges::Queue* ParameterChanges::queueFor(uint32_t id, int32_t* index)
{
    for (size_t i = 0; i < fUsed; ++i)
        if (fQueues[i].id == id)
        {
            if (index != nullptr)
                *index = static_cast<int32_t>(i);
            return &fQueues[i];
        }
    // A 65th distinct id gets no queue and the index stays unwritten. add() then drops the point,
    // and the plug-in receives a null queue.
    if (fUsed == kMaxQueues)
        return nullptr;
    Queue& queue = fQueues[fUsed];
    queue.id = id;
    queue.points.clear();
    if (index != nullptr)
        *index = static_cast<int32_t>(fUsed);
    ++fUsed;
    return &queue;
}

void ParameterChanges::add(uint32_t id, int32_t offset, double value)
{
    if (Queue* queue = queueFor(id, nullptr))
        queue->points.push_back({offset, value});
}

std::vector<ParamPoint> ParameterChanges::pointsOf(uint32_t id) const
{
    for (size_t i = 0; i < fUsed; ++i)
        if (fQueues[i].id == id)
            return fQueues[i].points;
    // The result is a copy in either case, so it outlives a later clear().
    return {};
}

const ParameterChanges::Queue::Table ParameterChanges::kQueueTable = {
    {queryNothing, countNothing, countNothing},
    {
        [](void* pointer) -> v3_param_id { return self<Queue>(pointer)->id; },
        [](void* pointer) -> int32_t { return static_cast<int32_t>(self<Queue>(pointer)->points.size()); },
        [](void* pointer, int32_t index, int32_t* offset, double* value) -> v3_result {
            auto* queue = self<Queue>(pointer);
            if (index < 0 || static_cast<size_t>(index) >= queue->points.size())
                return V3_INVALID_ARG;
            *offset = queue->points[index].offset;
            *value = queue->points[index].value;
            return V3_OK;
        },
        [](void* pointer, int32_t offset, double value, int32_t* index) -> v3_result {
            auto* queue = self<Queue>(pointer);
            // Points stay in the order of the calls and are not sorted by offset: adding offset 64
            // and then 0 gives them indices 0 and 1.
            queue->points.push_back({offset, value});
            if (index != nullptr)
                *index = static_cast<int32_t>(queue->points.size() - 1);
            return V3_OK;
        },
    },
};

const ParameterChanges::Table ParameterChanges::kTable = {
    {queryNothing, countNothing, countNothing},
    {
        [](void* pointer) -> int32_t { return static_cast<int32_t>(self<ParameterChanges>(pointer)->fUsed); },
        [](void* pointer, int32_t index) -> v3_param_value_queue** {
            auto* changes = self<ParameterChanges>(pointer);
            if (index < 0 || static_cast<size_t>(index) >= changes->fUsed)
                return nullptr;
            return reinterpret_cast<v3_param_value_queue**>(&changes->fQueues[index]);
        },
        [](void* pointer, v3_param_id* id, int32_t* index) -> v3_param_value_queue** {
            auto* changes = self<ParameterChanges>(pointer);
            // An id already in the list returns its existing queue, so points from repeated
            // requests gather in one place.
            Queue* queue = changes->queueFor(*id, index);
            return reinterpret_cast<v3_param_value_queue**>(queue);
        },
    },
};

// --- ComponentHandler ---------------------------------------------------------------------

const ComponentHandler::Table ComponentHandler::kTable = {
    {
        queryNothing,
        [](void* pointer) -> uint32_t {
            auto* handler = self<ComponentHandler>(pointer);
            // Counts from 0 and deletes nothing at 0, so a test can compare the balance of the
            // plug-in's references.
            return static_cast<uint32_t>(++handler->references);
        },
        [](void* pointer) -> uint32_t {
            auto* handler = self<ComponentHandler>(pointer);
            return static_cast<uint32_t>(--handler->references);
        },
    },
    {
        [](void*, v3_param_id) -> v3_result { return V3_OK; },
        [](void* pointer, v3_param_id, double) -> v3_result {
            auto* handler = self<ComponentHandler>(pointer);
            ++handler->performEdits;
            return V3_OK;
        },
        [](void*, v3_param_id) -> v3_result { return V3_OK; },
        [](void* pointer, int32_t flags) -> v3_result {
            auto* handler = self<ComponentHandler>(pointer);
            ++handler->restartCalls;
            handler->lastRestartFlags = flags;
            // Runs on the caller's thread before restart_component returns. The count and the
            // flags are stored first, so the callback already sees this call's values.
            if (handler->onRestart != nullptr)
                handler->onRestart(handler->restartContext);
            return V3_OK;
        },
    },
};

// --- texts --------------------------------------------------------------------------------

std::string fromUtf16(const int16_t* text)
{
    std::string result;
    // Keeps the low byte of each unit, which reverses toUtf16 exactly; a unit above 0xFF loses its
    // upper half.
    for (; *text != 0; ++text)
        result += static_cast<char>(*text);
    return result;
}

void toUtf16(const char* text, int16_t* target, size_t capacity)
{
    size_t i = 0;
    // Leaves room for the terminator, which is written unconditionally, so capacity must be at
    // least 1. With a capacity of 4, "Drums" becomes "Dru" and a zero. The cast through unsigned
    // char keeps byte 0xE9 at 233 where a signed char would give -23.
    for (; i + 1 < capacity && text[i] != '\0'; ++i)
        target[i] = static_cast<int16_t>(static_cast<unsigned char>(text[i]));
    target[i] = 0;
}

} // namespace quorvel::vst3test
