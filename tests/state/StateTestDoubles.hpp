// An in-memory host stream with the misbehaviours hosts show, and a receiver that limits
// values the way the processor does, so that the block can be tested without any host.
#pragma once

#include "state/StateBlock.hpp"
#include "tests/support/EndlessBytes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace quorvel::test {

struct StreamOptions
{
    enum class Lie { kNone, kMoreThanAsked, kNegative };

    int32_t maxBytesPerCall = std::numeric_limits<int32_t>::max();
    int failingCall = -1;            // the call (counted from 0) that returns failCode
    int32_t failCode = 0;
    bool acceptsNothing = false;     // write calls succeed but take no bytes
    Lie lie = Lie::kNone;
};

class MemoryStream : public StateStream
{
public:
    explicit MemoryStream(StreamOptions options = {}, std::string bytes = {})
        : fOptions(options), fBytes(std::move(bytes))
    {
    }

    int32_t read(void* buffer, int32_t size, int32_t* done) override
    {
        *done = 0;
        fLargestAsked = std::max(fLargestAsked, size);
        if (fCalls++ == fOptions.failingCall)
            return fOptions.failCode;
        const size_t left = fBytes.size() - fReadPosition;
        const int32_t count = static_cast<int32_t>(
            std::min<size_t>(left, static_cast<size_t>(std::min(size, fOptions.maxBytesPerCall))));
        std::memcpy(buffer, fBytes.data() + fReadPosition, static_cast<size_t>(count));
        fReadPosition += static_cast<size_t>(count);
        *done = toldCount(count, size);
        return 0;
    }

    int32_t write(const void* buffer, int32_t size, int32_t* done) override
    {
        *done = 0;
        if (fCalls++ == fOptions.failingCall)
            return fOptions.failCode;
        if (fOptions.acceptsNothing)
            return 0;
        const int32_t count = std::min(size, fOptions.maxBytesPerCall);
        fBytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        *done = toldCount(count, size);
        return 0;
    }

    const std::string& bytes() const { return fBytes; }
    int calls() const { return fCalls; }
    int32_t largestAsked() const { return fLargestAsked; }

private:
    int32_t toldCount(int32_t count, int32_t asked) const
    {
        switch (fOptions.lie)
        {
        case StreamOptions::Lie::kMoreThanAsked: return asked + 1;
        case StreamOptions::Lie::kNegative: return -1;
        case StreamOptions::Lie::kNone: break;
        }
        return count;
    }

    StreamOptions fOptions;
    std::string fBytes;
    size_t fReadPosition = 0;
    int fCalls = 0;
    int32_t fLargestAsked = 0;
};

// A stream that never ends (EndlessBytes); once those give up, it fails with kGaveUp.
class EndlessStream : public StateStream
{
public:
    static constexpr int32_t kGaveUp = 77;

    EndlessStream(std::string pattern, std::string opening = {}) : fBytes(std::move(pattern), std::move(opening)) {}

    int32_t read(void* buffer, int32_t size, int32_t* done) override
    {
        *done = 0;
        if (!fBytes.fill(static_cast<char*>(buffer), static_cast<uint64_t>(size)))
            return kGaveUp;
        *done = size;
        return 0;
    }

    int32_t write(const void*, int32_t, int32_t* done) override
    {
        *done = 0;
        return 1;
    }

    uint64_t delivered() const { return fBytes.delivered(); }

private:
    EndlessBytes fBytes;
};

// Limits values as the processor's setParameterValue does and remembers what reached it.
class ClampingReceiver : public StateReceiver
{
public:
    ClampingReceiver()
    {
        for (uint32_t i = 0; i < kControlCount; ++i)
            fValues[i] = kParamSpecs[i].defaultValue;
    }

    void loadProgram(uint32_t program) override
    {
        fLoadedPrograms.push_back(program);
        if (program >= kProgramCount)
            return;
        for (uint32_t i = 0; i < kControlCount; ++i)
            setParameterValue(i, kFactoryPrograms[program][i]);
    }

    void setParameterValue(uint32_t index, float value) override
    {
        if (index >= kControlCount || !std::isfinite(value))
        {
            ++fRejectedCalls;
            return;
        }
        fValues[index] = std::max(std::min(value, kParamSpecs[index].maximum), kParamSpecs[index].minimum);
    }

    float getParameterValue(uint32_t index) const override
    {
        return index < kControlCount ? fValues[index] : 0.0f;
    }

    float fValues[kControlCount];
    std::vector<uint32_t> fLoadedPrograms;
    int fRejectedCalls = 0;   // calls with a meter index or a value that is not finite
};

// The block's markers, written out rather than taken from the reader, so that the tests pin
// the format that hosts have saved.
constexpr char kProgram[] = "__dpf_program__";
constexpr char kBegin[] = "__dpf_parameters_begin__";
constexpr char kEnd[] = "__dpf_parameters_end__";
constexpr char kStateBegin[] = "__dpf_state_begin__";
constexpr char kStateEnd[] = "__dpf_state_end__";

// A block from its strings: each gets its NUL; terminated appends 0xFE and the final NUL.
inline std::string blockOf(std::initializer_list<std::string> strings, bool terminated = true)
{
    std::string block;
    for (const std::string& text : strings)
    {
        block += text;
        block += '\0';
    }
    if (terminated)
    {
        block += '\xFE';
        block += '\0';
    }
    return block;
}

} // namespace quorvel::test
