// Small helpers for driving the engine in tests.
#pragma once

#include "dsp/Engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace quorvel::test {

constexpr double kPi = 3.14159265358979323846;

struct StereoBuffer
{
    std::vector<float> left, right;

    explicit StereoBuffer(size_t frames, float value = 0.0f) : left(frames, value), right(frames, value) {}

    size_t frames() const { return left.size(); }
};

inline StereoBuffer makeSignal(size_t frames, const std::function<float(size_t)>& sample)
{
    StereoBuffer buffer(frames);
    for (size_t i = 0; i < frames; ++i)
        buffer.left[i] = buffer.right[i] = sample(i);
    return buffer;
}

inline StereoBuffer sine(size_t frames, double hz, float amplitude, double fs = 48000.0)
{
    return makeSignal(frames, [=](size_t i) {
        return amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * static_cast<double>(i) / fs));
    });
}

// A prepared engine with the given targets.
inline EngineState preparedEngine(const EngineParams& targets = {}, double fs = 48000.0)
{
    EngineState state;
    state.target = targets;
    prepare(state, fs);
    return state;
}

// Processes the whole buffer in blocks of blockSize, as the processor would (meters are
// cleared before each block); returns the output.
inline StereoBuffer run(EngineState& state, const StereoBuffer& input, size_t blockSize = 512)
{
    StereoBuffer output(input.frames());
    for (size_t start = 0; start < input.frames(); start += blockSize)
    {
        const size_t n = std::min(blockSize, input.frames() - start);
        const float* ins[2] = {input.left.data() + start, input.right.data() + start};
        float* outs[2] = {output.left.data() + start, output.right.data() + start};
        state.meterInPeak = state.meterOutPeak = state.meterPeakGr = state.meterLowGr = 0.0f;
        process(state, ins, outs, static_cast<uint32_t>(n), 2);
    }
    return output;
}

inline float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// Compares every field byte for byte; stops before the record's tail padding.
inline bool sameBytes(const EngineState& a, const EngineState& b)
{
    constexpr size_t kUsed = offsetof(EngineState, designedPresence) + sizeof(float);
    return std::memcmp(&a, &b, kUsed) == 0;
}

// The same with the four block meters taken out of the comparison.
inline bool sameBytesApartFromMeters(EngineState a, EngineState b)
{
    a.meterInPeak = a.meterOutPeak = a.meterPeakGr = a.meterLowGr = 0.0f;
    b.meterInPeak = b.meterOutPeak = b.meterPeakGr = b.meterLowGr = 0.0f;
    return sameBytes(a, b);
}

} // namespace quorvel::test
