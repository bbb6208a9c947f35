#include "vst3/AudioComponent.hpp"

#include "vst3/ClassIds.hpp"
#include "vst3/EditControllerMessage.hpp"
#include "vst3/HostParameters.hpp"
#include "vst3/HostStream.hpp"

#include <cmath>
#include <cstring>

namespace quorvel::vst3 {

namespace {

using ComponentSlot = InterfaceSlot<AudioComponent, v3_component_cpp>;
using ProcessorSlot = InterfaceSlot<AudioComponent, v3_audio_processor_cpp>;
using ContextSlot = InterfaceSlot<AudioComponent, v3_process_context_requirements_cpp>;
using ConnectionSlot = InterfaceSlot<AudioComponent, v3_connection_point_cpp>;

constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;

AudioComponent* component(void* self) noexcept { return ComponentSlot::from(self); }
AudioComponent* processor(void* self) noexcept { return ProcessorSlot::from(self); }

const v3_component_cpp kComponentTable = {
    kUnknownOf<ComponentSlot>,
    {
        .initialize = [](void*, v3_funknown**) -> v3_result { return V3_OK; },
        .terminate = [](void* self) -> v3_result { return component(self)->terminate(); },
    },
    {
        .get_controller_class_id = [](void*, v3_tuid classId) -> v3_result {
            std::memcpy(classId, kControllerClassId.data(), sizeof(v3_tuid));
            return V3_OK;
        },
        .set_io_mode = [](void*, int32_t mode) -> v3_result {
            return mode == V3_SIMPLE || mode == V3_ADVANCED || mode == V3_OFFLINE_PROCESSING
                       ? V3_OK
                       : V3_INVALID_ARG;
        },
        .get_bus_count = [](void*, int32_t mediaType, int32_t direction) -> int32_t {
            return mediaType == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) ? 1 : 0;
        },
        .get_bus_info =
            [](void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) -> v3_result {
            return component(self)->getBusInfo(mediaType, direction, index, info);
        },
        .get_routing_info = [](void*, v3_routing_info*, v3_routing_info*) -> v3_result {
            return V3_NOT_IMPLEMENTED;
        },
        .activate_bus =
            [](void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bool state) -> v3_result {
            return component(self)->activateBus(mediaType, direction, index, state != 0);
        },
        .set_active = [](void* self, v3_bool state) -> v3_result {
            return component(self)->setActive(state != 0);
        },
        .set_state = [](void* self, v3_bstream** stream) -> v3_result {
            return component(self)->setState(stream);
        },
        .get_state = [](void* self, v3_bstream** stream) -> v3_result {
            return component(self)->getState(stream);
        },
    },
};

const v3_audio_processor_cpp kProcessorTable = {
    kUnknownOf<ProcessorSlot>,
    {
        .set_bus_arrangements = [](void* self, v3_speaker_arrangement* inputs, int32_t inputCount,
           v3_speaker_arrangement* outputs, int32_t outputCount) -> v3_result {
            return processor(self)->setBusArrangements(inputs, inputCount, outputs, outputCount);
        },
        .get_bus_arrangement =
            [](void*, int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) -> v3_result {
            if (arrangement == nullptr || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
                return V3_INVALID_ARG;
            *arrangement = kStereo;
            return V3_OK;
        },
        .can_process_sample_size = [](void*, int32_t sampleSize) -> v3_result {
            return sampleSize == V3_SAMPLE_32 ? V3_OK : V3_FALSE;
        },
        .get_latency_samples = [](void*) -> uint32_t { return 0; },
        .setup_processing = [](void* self, v3_process_setup* setup) -> v3_result {
            return processor(self)->setupProcessing(setup);
        },
        .set_processing = [](void*, v3_bool) -> v3_result { return V3_OK; },
        .process = [](void* self, v3_process_data* data) -> v3_result {
            return processor(self)->process(data);
        },
        .get_tail_samples = [](void*) -> uint32_t { return 0; },
    },
};

const v3_process_context_requirements_cpp kContextTable = {
    kUnknownOf<ContextSlot>,
    {
        .get_process_context_requirements = [](void*) -> uint32_t {
            return 0;
        },  // the processor needs no transport information
    },
};

// The component only listens: it sends nothing, so it keeps no reference to its peer (and
// no reference cycle with the controller when a host never disconnects).
const v3_connection_point_cpp kConnectionTable = {
    kUnknownOf<ConnectionSlot>,
    {
        .connect = [](void*, v3_connection_point** other) -> v3_result {
            return other != nullptr ? V3_OK : V3_INVALID_ARG;
        },
        .disconnect = [](void*, v3_connection_point** other) -> v3_result {
            return other != nullptr ? V3_OK : V3_INVALID_ARG;
        },
        .notify = [](void* self, v3_message** message) -> v3_result {
            return ConnectionSlot::from(self)->notify(message);
        },
    },
};

} // namespace

AudioComponent::AudioComponent()
    : fComponentSlot{&kComponentTable, this},
      fProcessorSlot{&kProcessorTable, this},
      fContextSlot{&kContextTable, this},
      fConnectionSlot{&kConnectionTable, this},
      fProcessor(std::make_unique<kit::ProcessorHost>())
{
    forgetReportedMeters();
    for (auto& value : fControllerValues)
        value.store(0.0f);
    dropControllerValues();
}

v3_result AudioComponent::queryInterface(const v3_tuid iid, void** object) noexcept
{
    if (object == nullptr)
        return V3_INVALID_ARG;
    if (iid == nullptr)
    {
        *object = nullptr;
        return V3_INVALID_ARG;
    }
    void* found = nullptr;
    if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_plugin_base_iid) || sameTuid(iid, v3_component_iid))
        found = &fComponentSlot;
    else if (sameTuid(iid, v3_audio_processor_iid))
        found = &fProcessorSlot;
    else if (sameTuid(iid, v3_process_context_requirements_iid))
        found = &fContextSlot;
    else if (sameTuid(iid, v3_connection_point_iid))
        found = &fConnectionSlot;

    *object = found;
    if (found == nullptr)
        return V3_NO_INTERFACE;
    ref();
    return V3_OK;
}

uint32_t AudioComponent::unref() noexcept
{
    uint32_t remaining = 0;
    if (fRefs.unref(remaining))
        delete this;
    return remaining;
}

v3_result AudioComponent::getBusInfo(int32_t mediaType, int32_t direction, int32_t index,
                                     v3_bus_info* info) noexcept
{
    if (info == nullptr || mediaType != V3_AUDIO || index != 0
        || (direction != V3_INPUT && direction != V3_OUTPUT))
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof(*info));
    info->media_type = V3_AUDIO;
    info->direction = direction;
    info->channel_count = 2;
    copyToUtf16(info->bus_name, direction == V3_INPUT ? "Audio Input" : "Audio Output", 128);
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}

v3_result AudioComponent::activateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) noexcept
{
    if (mediaType != V3_AUDIO || index != 0)
        return V3_INVALID_ARG;
    if (direction == V3_INPUT)
        fInputBusActive.store(state);
    else if (direction == V3_OUTPUT)
        fOutputBusActive.store(state);
    else
        return V3_INVALID_ARG;
    return V3_OK;
}

v3_result AudioComponent::setActive(bool state) noexcept
{
    // Hosts switch to the state the component already has; that is no error.
    if (fActive.load() == state)
        return V3_OK;
    // Hosts also switch while a block runs (without setProcessing(false) first, or from
    // another thread): the switch waits for the block, and is refused when it cannot.
    const kit::ReconfigurationScope reconfiguration(fGate);
    if (!reconfiguration.entered())
        return V3_FALSE;
    if (fActive.exchange(state) == state)
        return V3_OK;
    auto& exporter = fProcessor->exporter();
    if (state)
    {
        exporter.deactivateIfNeeded();
        exporter.activate();
        forgetReportedMeters();
    }
    else
    {
        exporter.deactivateIfNeeded();
    }
    return V3_OK;
}

v3_result AudioComponent::terminate() noexcept
{
    const kit::ReconfigurationScope reconfiguration(fGate);
    if (!reconfiguration.entered())
        return V3_FALSE;
    fActive.store(false);
    fProcessor->exporter().deactivateIfNeeded();
    return V3_OK;
}

v3_result AudioComponent::setState(v3_bstream** stream) noexcept
{
    if (stream == nullptr)
        return V3_INVALID_ARG;
    HostStream hostStream(stream);
    uint32_t program = fCurrentProgram.load();
    // The restored state replaces whatever the controller passed on before it.
    dropControllerValues();
    const StateResult result = readStateBlock(hostStream, *fProcessor, program);
    fCurrentProgram.store(program);
    return toVst3Result(result);
}

v3_result AudioComponent::getState(v3_bstream** stream) noexcept
{
    if (stream == nullptr)
        return V3_INVALID_ARG;
    takeControllerValues();
    HostStream hostStream(stream);
    return toVst3Result(writeStateBlock(hostStream, fCurrentProgram.load(), *fProcessor));
}

v3_result AudioComponent::setBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                                             const v3_speaker_arrangement* outputs,
                                             int32_t outputCount) noexcept
{
    // One stereo bus each way, nothing else; a refused arrangement leaves the buses stereo.
    if (inputs == nullptr || outputs == nullptr || inputCount != 1 || outputCount != 1)
        return V3_FALSE;
    return inputs[0] == kStereo && outputs[0] == kStereo ? V3_OK : V3_FALSE;
}

v3_result AudioComponent::setupProcessing(const v3_process_setup* setup) noexcept
{
    if (setup == nullptr)
        return V3_INVALID_ARG;
    if (setup->symbolic_sample_size != V3_SAMPLE_32)
        return V3_FALSE;

    // Deactivate once, tell the processor the new rate and the new maximum, activate
    // again: the processor prepares for the rate in the first and again in the last step.
    // It handles any block length and keeps no buffer sized from the maximum, which is
    // passed on only as information. A block running meanwhile on another thread (which the
    // VST3 rules forbid) ends first; blocks that start meanwhile pass through silent.
    const kit::ReconfigurationScope reconfiguration(fGate);
    if (!reconfiguration.entered())
        return V3_FALSE;
    auto& exporter = fProcessor->exporter();
    const bool wasActive = exporter.isActive();
    exporter.deactivateIfNeeded();
    if (std::isfinite(setup->sample_rate) && setup->sample_rate > 0.0)
        exporter.setSampleRate(setup->sample_rate, true);
    if (setup->max_block_size >= 2)
        exporter.setBufferSize(static_cast<uint32_t>(setup->max_block_size), true);
    if (wasActive)
        exporter.activate();
    return V3_OK;
}

v3_result AudioComponent::notify(v3_message** message) noexcept
{
    if (message == nullptr)
        return V3_INVALID_ARG;
    uint32_t program = 0;
    uint32_t id = 0;
    double plain = 0.0;
    if (readProgramMessage(message, program))
    {
        // The host's thread, perhaps while a block runs: loading is ten atomic stores, and
        // the next block reports the program and its values to the host. The program's
        // values replace the controller's earlier ones.
        if (loadProgramIfOther(program))
            dropControllerValues();
        return V3_OK;
    }
    if (readControlMessage(message, id, plain))
    {
        // Kept, not applied: while blocks run, the host's queues carry its edits in their
        // order, and the controller's copy may come late.
        const uint32_t index = parameterIndexOf(id);
        fControllerValues[index].store(static_cast<float>(plain));
        fControllerValueBlocks[index].store(fBlocksStarted.load());
        return V3_OK;
    }
    return V3_FALSE;   // not a message of ours
}

void AudioComponent::takeControllerValues() noexcept
{
    const uint64_t blocks = fBlocksStarted.load();
    for (uint32_t index = 0; index < kControlCount; ++index)
        if (fControllerValueBlocks[index].exchange(kNoControllerValue) == blocks)
            fProcessor->setParameterValue(index, fControllerValues[index].load());
}

void AudioComponent::dropControllerValues() noexcept
{
    for (auto& blocks : fControllerValueBlocks)
        blocks.store(kNoControllerValue);
}

void AudioComponent::forgetReportedMeters() noexcept
{
    // NaN differs from every reading, so the first block after activation reports all four.
    for (auto& meter : fReportedMeters)
        meter.store(NAN, std::memory_order_relaxed);
}

} // namespace quorvel::vst3
