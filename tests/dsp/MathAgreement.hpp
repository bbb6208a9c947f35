// The engine's own 10^x, log10 and tanh against the C library's powf(10, x), log10f and
// tanhf, bit for bit, over every float of each function's domain (or every 64th of them
// plus the domain's edges), on all cores, in the engine's flush-to-zero mode.
#pragma once

#include "dsp/DenormalGuard.hpp"
#include "dsp/FloatBits.hpp"
#include "dsp/HyperbolicTangent.hpp"
#include "dsp/Logarithm.hpp"
#include "dsp/PowerOfTen.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::test {

struct Disagreement
{
    float x, ours, library;
};

struct SweepResult
{
    uint64_t checked = 0;
    uint64_t differing = 0;
    std::vector<Disagreement> first;  // up to 8
};

// Checks every stride-th bit pattern from first to last (both included), and the 64
// patterns at each end, for which ours(x) and library(x) must give the same bits.
template <typename Ours, typename Library>
SweepResult sweep(const uint32_t first, const uint32_t last, const uint32_t stride, Ours ours, Library library)
{
    SweepResult result;
    std::mutex lock;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<uint64_t> nextChunk{0};
    const uint64_t span = static_cast<uint64_t>(last) - first + 1;
    constexpr uint64_t kChunk = 1u << 22;

    auto check = [&](const uint32_t bits, SweepResult& local) {
        const float x = fastmath::floatOf(bits);
        const float a = ours(x);
        const float b = library(x);
        ++local.checked;
        if (fastmath::bitsOf(a) != fastmath::bitsOf(b))
        {
            ++local.differing;
            if (local.first.size() < 8)
                local.first.push_back({x, a, b});
        }
    };

    auto worker = [&] {
        const DenormalGuard flush;
        SweepResult local;
        for (;;)
        {
            const uint64_t chunk = nextChunk.fetch_add(1);
            const uint64_t begin = chunk * kChunk;
            if (begin >= span)
                break;
            const uint64_t end = std::min(span, begin + kChunk);
            // Multiples of the stride counted from first, so the sample does not depend on
            // the chunking.
            uint64_t offset = (begin + stride - 1) / stride * stride;
            for (; offset < end; offset += stride)
                check(static_cast<uint32_t>(first + offset), local);
        }
        const std::lock_guard<std::mutex> guard(lock);
        result.checked += local.checked;
        result.differing += local.differing;
        for (const Disagreement& d : local.first)
            if (result.first.size() < 8)
                result.first.push_back(d);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    for (std::thread& t : pool)
        t.join();

    const DenormalGuard flush;
    for (uint64_t i = 0; i < 64 && i < span; ++i)
    {
        check(static_cast<uint32_t>(first + i), result);
        check(static_cast<uint32_t>(last - i), result);
    }
    return result;
}

inline std::string describe(const SweepResult& r)
{
    std::string text = std::to_string(r.differing) + " of " + std::to_string(r.checked) + " differ";
    char line[160];
    for (const Disagreement& d : r.first)
    {
        std::snprintf(line, sizeof line, "\n  x %a: ours %a, library %a", static_cast<double>(d.x),
                      static_cast<double>(d.ours), static_cast<double>(d.library));
        text += line;
    }
    return text;
}

// The C library's functions, called as the engine's reference chain calls them.
inline float libraryPowerOfTen(const float x) { return std::pow(10.0f, x); }
inline float libraryLogarithmTen(const float x) { return std::log10(x); }
inline float libraryHyperbolicTangent(const float x) { return std::tanh(x); }

// The domains, as bit-pattern ranges.
struct Domain
{
    const char* name;
    uint32_t first, last;
};

// 10^x: [-37.5, 38.5], the negative half counted downwards in bits.
constexpr Domain kPowerOfTenPositive{"10^x on [0, 38.5]", 0x00000000u, 0x421a0000u};
constexpr Domain kPowerOfTenNegative{"10^x on [-37.5, -0]", 0x80000000u, 0xc2160000u};
// log10: every positive normal float and +infinity.
constexpr Domain kLogarithmTen{"log10 on [FLT_MIN, +inf]", 0x00800000u, 0x7f800000u};
// tanh: every bit pattern.
constexpr Domain kHyperbolicTangentPositive{"tanh, sign bit clear", 0x00000000u, 0x7fffffffu};
constexpr Domain kHyperbolicTangentNegative{"tanh, sign bit set", 0x80000000u, 0xffffffffu};

} // namespace quorvel::test
