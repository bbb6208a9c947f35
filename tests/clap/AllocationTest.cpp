// The CLAP process call allocates nothing and takes no lock: this program replaces the C
// allocation functions, every operator new and the pthread lock calls with counting ones,
// and counts on the thread that runs process() while it does, with parameter events in,
// meters going out, and blocks of changing length. The loaded module's calls are counted
// too: it resolves these functions to ours.
#include "tests/clap/ClapTestHost.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

thread_local bool tWatching = false;
std::atomic<int> gAllocations{0};
std::atomic<int> gLocks{0};

void noteAllocation() noexcept
{
    if (tWatching)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

void noteLock() noexcept
{
    if (tWatching)
        gLocks.fetch_add(1, std::memory_order_relaxed);
}

template <typename Function>
Function nextSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using MutexCall = int (*)(pthread_mutex_t*);
using RwCall = int (*)(pthread_rwlock_t*);
MutexCall realMutexLock() { static const MutexCall call = nextSymbol<MutexCall>("pthread_mutex_lock"); return call; }
MutexCall realMutexTryLock() { static const MutexCall call = nextSymbol<MutexCall>("pthread_mutex_trylock"); return call; }
RwCall realRdLock() { static const RwCall call = nextSymbol<RwCall>("pthread_rwlock_rdlock"); return call; }
RwCall realWrLock() { static const RwCall call = nextSymbol<RwCall>("pthread_rwlock_wrlock"); return call; }

void* allocate(std::size_t size)
{
    noteAllocation();
    if (void* memory = __libc_malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

extern "C" {
void* malloc(size_t size) { noteAllocation(); return __libc_malloc(size); }
void* calloc(size_t count, size_t size) { noteAllocation(); return __libc_calloc(count, size); }
void* realloc(void* p, size_t size) { noteAllocation(); return __libc_realloc(p, size); }
void* memalign(size_t alignment, size_t size) { noteAllocation(); return __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { noteAllocation(); return __libc_memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }

int pthread_mutex_lock(pthread_mutex_t* m) { noteLock(); return realMutexLock()(m); }
int pthread_mutex_trylock(pthread_mutex_t* m) { noteLock(); return realMutexTryLock()(m); }
int pthread_rwlock_rdlock(pthread_rwlock_t* l) { noteLock(); return realRdLock()(l); }
int pthread_rwlock_wrlock(pthread_rwlock_t* l) { noteLock(); return realWrLock()(l); }
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { __libc_free(memory); }
void operator delete[](void* memory) noexcept { __libc_free(memory); }
void operator delete(void* memory, std::size_t) noexcept { __libc_free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { __libc_free(memory); }

namespace quorvel::claptest {
namespace {

TEST(ClapAudioPath, ProcessAllocatesNothingAndLocksNothing)
{
    TestHost host;
    PluginInstance instance(host);
    ASSERT_TRUE(instance.activate(48000.0, 1024));
    std::vector<float> left(1024, 0.0f), right(1024, 0.0f);
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {left.data(), right.data()};
    InputEvents events;
    OutputEvents output(1 << 16);

    const uint32_t sizes[] = {1024, 17, 256, 512, 1, 999};
    auto fill = [&](int round) {
        events.clear();
        events.addValue(static_cast<clap_id>(round % 10), 0, (round % 11) * 9.0);
        events.addValue(static_cast<clap_id>((round + 5) % 10), 100, (round % 7) * 15.0 - 20.0);
        events.addGesture(2, round % 2 == 0);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (round % 3) * 0.4f * ((i % 50) < 25 ? 1.0f : -1.0f);
    };
    // The host's lists reach their capacity here, so only the plug-in can allocate below.
    events.addValue(0, 0, 0.0);
    events.addValue(0, 0, 0.0);
    events.addGesture(0, true);
    for (int round = 0; round < 20; ++round)
    {
        fill(round);
        ASSERT_EQ(instance.process(ins, outs, sizes[round % 6], &events, &output), CLAP_PROCESS_CONTINUE);
    }
    ASSERT_FALSE(output.recorded().empty());

    int allocations = 0;
    int locks = 0;
    for (int round = 0; round < 500; ++round)
    {
        fill(round);
        output.clear();
        gAllocations.store(0);
        gLocks.store(0);
        tWatching = true;
        const clap_process_status status = instance.process(ins, outs, sizes[round % 6], &events, &output);
        tWatching = false;
        allocations += gAllocations.load();
        locks += gLocks.load();
        ASSERT_EQ(status, CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    // Some meters moved and were reported in the blocks counted.
    EXPECT_FALSE(output.recorded().empty());

    // The counter sees the module's own allocations and locks: creating an instance does both.
    gAllocations.store(0);
    gLocks.store(0);
    tWatching = true;
    {
        PluginInstance other(host);
        tWatching = false;
        EXPECT_TRUE(other.initialised());
    }
    tWatching = false;
    EXPECT_GT(gAllocations.load(), 0);
    EXPECT_GT(gLocks.load(), 0);
}

} // namespace
} // namespace quorvel::claptest
