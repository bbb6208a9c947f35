// The audio component: the instance that processes audio. One object answers the host as
// IComponent, IAudioProcessor, IProcessContextRequirements and IConnectionPoint (through
// which the controller passes on the program a host chose there).
#pragma once

#include "kit/ProcessingGate.hpp"
#include "kit/ProcessorHost.hpp"
#include "plugin/ParamSpecs.hpp"
#include "vst3/ComSupport.hpp"

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/message.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvel::vst3 {

class AudioComponent
{
public:
    // A new component holding one reference; the host releases it with unref.
    AudioComponent();

    v3_result queryInterface(const v3_tuid iid, void** object) noexcept;
    uint32_t ref() noexcept { return fRefs.ref(); }
    uint32_t unref() noexcept;

    // IComponent
    v3_result getBusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) noexcept;
    v3_result activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) noexcept;
    v3_result setActive(bool state) noexcept;
    v3_result setState(v3_bstream** stream) noexcept;
    v3_result getState(v3_bstream** stream) noexcept;
    v3_result terminate() noexcept;

    // IAudioProcessor
    v3_result setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                 const v3_speaker_arrangement* outputs, int32_t outputCount) noexcept;
    v3_result setupProcessing(const v3_process_setup* setup) noexcept;
    v3_result process(v3_process_data* data) noexcept;

    // IConnectionPoint: the controller's program and control messages.
    v3_result notify(v3_message** message) noexcept;

private:
    ~AudioComponent() = default;

    struct PendingChanges;
    void readInputChanges(v3_param_changes** changes, PendingChanges& after) noexcept;
    // Loads the program when it differs from the current one, on the audio thread (from a
    // block) or on the host's (from the controller's message). True when it loaded.
    bool loadProgramIfOther(uint32_t program) noexcept;
    void applyControl(uint32_t index, double normalised) noexcept;
    void runBlock(v3_process_data& data) noexcept;
    void silenceBlock(v3_process_data& data) noexcept;
    // The program's step (program) and the ten control values (controls) as output changes.
    void reportProgram(v3_param_changes** changes, bool program, bool controls) noexcept;
    void reportMeters(v3_param_changes** changes) noexcept;
    void forgetReportedMeters() noexcept;
    // The controller's control values that no block has followed since they came, into
    // the processor; every other one is dropped.
    void takeControllerValues() noexcept;
    void dropControllerValues() noexcept;

    InterfaceSlot<AudioComponent, v3_component_cpp> fComponentSlot;
    InterfaceSlot<AudioComponent, v3_audio_processor_cpp> fProcessorSlot;
    InterfaceSlot<AudioComponent, v3_process_context_requirements_cpp> fContextSlot;
    InterfaceSlot<AudioComponent, v3_connection_point_cpp> fConnectionSlot;
    RefCount fRefs;

    // setupProcessing, setActive and terminate against process, whatever threads they come on.
    kit::ProcessingGate fGate;

    std::unique_ptr<kit::ProcessorHost> fProcessor;

    // Written on the host's main thread or by a state restore on any thread, read on the
    // audio thread: every field the threads share is atomic.
    std::atomic<uint32_t> fCurrentProgram{0};
    std::atomic<bool> fActive{false};
    std::atomic<bool> fInputBusActive{true};
    std::atomic<bool> fOutputBusActive{true};
    // A program was loaded, by a block or by a message: the next block with an output list
    // reports the program and the ten values it gave the controls.
    std::atomic<bool> fProgramToReport{false};

    // Counts the blocks the host has started. A control value from the controller is kept
    // with the count at its arrival: a block since then carried the host's own edits, and
    // the value is stale; with no block since, it is the latest edit, and a state saved
    // now takes it. Written by the audio thread (the count) and the host's threads.
    static constexpr uint64_t kNoControllerValue = UINT64_MAX;
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the audio thread counts its blocks without a lock");
    std::atomic<uint64_t> fBlocksStarted{0};
    std::atomic<float> fControllerValues[kControlCount];
    std::atomic<uint64_t> fControllerValueBlocks[kControlCount];

    // The meter values last reported to the host, in their own unit.
    static constexpr uint32_t kMeterCount = kParamCount - kControlCount;
    std::atomic<float> fReportedMeters[kMeterCount];
};

} // namespace quorvel::vst3
