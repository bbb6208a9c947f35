// Flushes subnormal results and operands to zero for the lifetime of the guard, and puts
// the caller's floating-point control word back afterwards.
//
// After a loud passage followed by digital silence the filter and envelope states decay
// through the subnormal range: arithmetic there is many times slower, and hosts' validators
// reject output buffers that hold subnormal numbers. Only values below 1.2e-38 (float) or
// 2.2e-308 (double) are affected.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVEL_HAS_MXCSR 1
#endif

namespace quorvel {

class DenormalGuard
{
public:
    DenormalGuard() noexcept
    {
#ifdef QUORVEL_HAS_MXCSR
        fSaved = _mm_getcsr();
        _mm_setcsr(fSaved | kFlushToZero | kDenormalsAreZero);
#endif
    }

    ~DenormalGuard()
    {
#ifdef QUORVEL_HAS_MXCSR
        _mm_setcsr(fSaved);
#endif
    }

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#ifdef QUORVEL_HAS_MXCSR
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned fSaved;
#endif
};

} // namespace quorvel
