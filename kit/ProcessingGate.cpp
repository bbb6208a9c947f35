#include "kit/ProcessingGate.hpp"

#ifdef _WIN32
#include <processthreadsapi.h>
#else
#include <pthread.h>
#endif

namespace quorvel::kit {

uintptr_t ProcessingGate::currentThread() noexcept
{
#ifdef _WIN32
    return static_cast<uintptr_t>(GetCurrentThreadId());  // read from the thread's own block
#else
    return static_cast<uintptr_t>(pthread_self());        // read from the thread pointer
#endif
}

} // namespace quorvel::kit
