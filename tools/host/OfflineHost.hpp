// An offline host for the processor: drives QuorvelPlugin through the kit's PluginExporter,
// the same object every format wrapper uses, so tools and tests see what a host sees.
#pragma once

#include <cstdint>
#include <memory>

namespace DISTRHO {
class QuorvelPlugin;
} // namespace DISTRHO

namespace quorvel {

struct EngineState;
class StateReceiver;
namespace kit {
class ProcessorHost;
}

class OfflineHost
{
public:
    // The kit hands both values to the processor at creation. Construction takes a lock
    // around the kit's creation globals, so hosts may be built from several threads.
    OfflineHost(double sampleRate, uint32_t maxBlockFrames);
    ~OfflineHost();

    OfflineHost(const OfflineHost&) = delete;
    OfflineHost& operator=(const OfflineHost&) = delete;

    // Factory program 0 .. 4; other numbers are ignored by the processor.
    void loadProgram(uint32_t program);
    // Plain value in the parameter's unit; the processor clamps it or ignores it.
    void setParameter(uint32_t index, float value);
    float parameter(uint32_t index) const;
    // What a saved state block is read into and written from, as every binding does it.
    StateReceiver& stateReceiver() noexcept;

    // 1 (mono) or 2 (stereo): how many of the pointers run() reads and writes.
    void setChannels(uint32_t channels);
    uint32_t channels() const noexcept { return fChannels; }

    // Moves the processor to a new rate the way a host's processing set-up does.
    void setSampleRate(double sampleRate);
    double sampleRate() const noexcept;
    uint32_t maxBlockFrames() const noexcept { return fMaxBlockFrames; }

    // Takes the current values into the engine with no glide. run() activates on its own
    // when this was not called, as the kit does.
    void activate();
    void deactivate();

    // One block: inputs and outputs hold channels() pointers each and may alias.
    // Allocates nothing, takes no lock and makes no system call.
    void run(const float* const* inputs, float* const* outputs, uint32_t frames) noexcept;

    const EngineState& engine() const noexcept;
    DISTRHO::QuorvelPlugin& processor() const noexcept { return *fProcessor; }

private:
    std::unique_ptr<kit::ProcessorHost> fHost;
    DISTRHO::QuorvelPlugin* fProcessor;
    uint32_t fMaxBlockFrames;
    uint32_t fChannels;
};

} // namespace quorvel
