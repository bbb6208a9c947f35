#include "dsp/ProcessorFeatures.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quorvel {

bool processorRunsAvx2() noexcept
{
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    // OSXSAVE: the system has turned XSAVE on, so XGETBV may be executed.
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
        return false;
    // XCR0 bits 1 (SSE) and 2 (AVX): the system saves both halves of the YMM registers.
    unsigned xcr0Low = 0, xcr0High = 0;
    asm volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0x6u) != 0x6u)
        return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & bit_AVX2) != 0;
#else
    return false;
#endif
}

} // namespace quorvel
