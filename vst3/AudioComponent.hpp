// The audio component: the instance that processes audio. One object answers the host as
// IComponent, IAudioProcessor and IProcessContextRequirements.
#pragma once

#include "ComSupport.hpp"
#include "ParamSpecs.hpp"
#include "ProcessorInstance.hpp"

#include "travesty/audio_processor.h"
#include "travesty/component.h"

#include <atomic>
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

private:
    ~AudioComponent() = default;

    struct PendingChanges;
    void readInputChanges(v3_param_changes** changes, PendingChanges& after) noexcept;
    // True when the program differed from the current one and was loaded.
    bool applyProgram(double normalised) noexcept;
    void applyControl(uint32_t index, double normalised) noexcept;
    void runBlock(v3_process_data& data) noexcept;
    void reportControls(v3_param_changes** changes) noexcept;
    void reportMeters(v3_param_changes** changes) noexcept;
    void forgetReportedMeters() noexcept;

    InterfaceSlot<AudioComponent, v3_component_cpp> fComponentSlot;
    InterfaceSlot<AudioComponent, v3_audio_processor_cpp> fProcessorSlot;
    InterfaceSlot<AudioComponent, v3_process_context_requirements_cpp> fContextSlot;
    RefCount fRefs;

    std::unique_ptr<ProcessorInstance> fProcessor;

    // Written on the host's main thread or by a state restore on any thread, read on the
    // audio thread: every field the threads share is atomic.
    std::atomic<uint32_t> fCurrentProgram{0};
    std::atomic<bool> fActive{false};
    std::atomic<bool> fInputBusActive{true};
    std::atomic<bool> fOutputBusActive{true};

    // The meter values last reported to the host, in their own unit.
    static constexpr uint32_t kMeterCount = kParamCount - kControlCount;
    std::atomic<float> fReportedMeters[kMeterCount];
};

} // namespace quorvel::vst3
