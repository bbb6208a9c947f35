// Flushes subnormal results and operands to zero for the lifetime of the guard, and puts
// the caller's floating-point control word back afterwards.
//
// After a loud passage followed by digital silence the filter and envelope states decay
// through the subnormal range: arithmetic there is many times slower, and hosts' validators
// reject output buffers that hold subnormal numbers. Only values below 1.2e-38 (float) or
// 2.2e-308 (double) are affected.
//
// x86-64 has two bits in MXCSR (flush results, treat operands as zero); 64-bit ARM has one,
// FPCR.FZ, which does both. The two differ only in when a result counts as subnormal: ARM
// judges it before rounding, x86 after, so a result that rounds up to the smallest normal
// number (1.17549435e-38) is kept on x86 and flushed on ARM.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define QUORVEL_HAS_MXCSR 1
#elif defined(__aarch64__)
#define QUORVEL_HAS_FPCR 1
#endif

namespace quorvel {

class DenormalGuard
{
public:
    DenormalGuard() noexcept
    {
#if defined(QUORVEL_HAS_MXCSR)
        fSaved = _mm_getcsr();
        _mm_setcsr(fSaved | kFlushToZero | kDenormalsAreZero);
#elif defined(QUORVEL_HAS_FPCR)
        asm volatile("mrs %0, fpcr" : "=r"(fSaved));
        const uint64_t flushing = fSaved | kFlushToZero;
        asm volatile("msr fpcr, %0" : : "r"(flushing));
#endif
    }

    ~DenormalGuard()
    {
#if defined(QUORVEL_HAS_MXCSR)
        _mm_setcsr(fSaved);
#elif defined(QUORVEL_HAS_FPCR)
        asm volatile("msr fpcr, %0" : : "r"(fSaved));
#endif
    }

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#if defined(QUORVEL_HAS_MXCSR)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned fSaved;
#elif defined(QUORVEL_HAS_FPCR)
    static constexpr uint64_t kFlushToZero = uint64_t{1} << 24;
    uint64_t fSaved;
#endif
};

} // namespace quorvel
