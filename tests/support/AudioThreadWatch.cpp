/*
 * Replaces the allocation and lock functions with versions that first note the call in
 * thread-local counters and then pass it on to glibc. An AudioThreadWatch only switches the noting
 * on and off for its own thread and hands out the counts; with no watch active, the replacements
 * just forward. Allocations go to the __libc_ functions directly, while the lock functions are
 * looked up by name.
 */
#include "tests/support/AudioThreadWatch.hpp"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

extern "C" {
// glibc's own entry points, which stay reachable although malloc and the others are redefined
// below. Looking those up with dlsym instead could recurse, since dlsym may allocate.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Each thread counts for itself, so the counters need no atomics.
thread_local bool tWatching = false;
thread_local int tAllocations = 0;
thread_local int tLocks = 0;

// Runs inside every replaced allocation, so it must neither allocate nor lock itself.
void noteAllocation() noexcept
{
    if (tWatching)
        ++tAllocations;
}

void noteLock() noexcept
{
    if (tWatching)
        ++tLocks;
}

template <typename Function>
Function nextSymbol(const char* name)
{
    // RTLD_NEXT searches only the objects after this one, so it finds the library's function. An
    // ordinary lookup could return the replacement below, which would then call itself without
    // end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Looked up at first use: a lock may be taken before this file's globals are initialised.
using MutexCall = int (*)(pthread_mutex_t*);
using RwCall = int (*)(pthread_rwlock_t*);
MutexCall realMutexLock() { static const MutexCall call = nextSymbol<MutexCall>("pthread_mutex_lock"); return call; }
MutexCall realMutexTryLock() { static const MutexCall call = nextSymbol<MutexCall>("pthread_mutex_trylock"); return call; }
RwCall realRdLock() { static const RwCall call = nextSymbol<RwCall>("pthread_rwlock_rdlock"); return call; }
RwCall realWrLock() { static const RwCall call = nextSymbol<RwCall>("pthread_rwlock_wrlock"); return call; }

// Calls __libc_malloc and not malloc, so one new counts once and not twice. A size of 0 asks for 1
// byte, because operator new must not return null.
void* allocate(std::size_t size)
{
    noteAllocation();
    if (void* memory = __libc_malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* memory = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// For the nothrow forms: the same count, but failure is returned as null, not thrown.
void* allocateOrNull(std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}

} // namespace

namespace quorvel::test {

// The counters are cleared before counting starts. They belong to the thread, not to the object,
// so a second watch on the same thread would wipe the first one's counts, and its end would stop
// both.
AudioThreadWatch::AudioThreadWatch() noexcept
{
    tAllocations = 0;
    tLocks = 0;
    tWatching = true;
}

AudioThreadWatch::~AudioThreadWatch() { tWatching = false; }

// Must run on the constructing thread, since another thread would read its own counters. Calling
// it again returns the same numbers until a new watch clears them.
AudioThreadActivity AudioThreadWatch::stop() noexcept
{
    tWatching = false;
    return {tAllocations, tLocks};
}

} // namespace quorvel::test

extern "C" {
void* malloc(size_t size) { noteAllocation(); return __libc_malloc(size); }
void* calloc(size_t count, size_t size) { noteAllocation(); return __libc_calloc(count, size); }
// Counts even when the block could grow or shrink in place, as the caller cannot rely on that.
void* realloc(void* p, size_t size) { noteAllocation(); return __libc_realloc(p, size); }
void* memalign(size_t alignment, size_t size) { noteAllocation(); return __libc_memalign(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { noteAllocation(); return __libc_memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    // posix_memalign reports failure through its return value, not through errno.
    return *out != nullptr ? 0 : ENOMEM;
}
// Releasing memory is forwarded without being counted, here and in the delete operators.
void free(void* p) { __libc_free(p); }

int pthread_mutex_lock(pthread_mutex_t* m) { noteLock(); return realMutexLock()(m); }
// An attempt counts whether or not it gets the lock.
int pthread_mutex_trylock(pthread_mutex_t* m) { noteLock(); return realMutexTryLock()(m); }
int pthread_rwlock_rdlock(pthread_rwlock_t* l) { noteLock(); return realRdLock()(l); }
int pthread_rwlock_wrlock(pthread_rwlock_t* l) { noteLock(); return realWrLock()(l); }
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
// One release function serves all forms, because glibc's free also accepts memory from memalign.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
