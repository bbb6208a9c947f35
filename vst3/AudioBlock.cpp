// One block on the audio thread: the host's parameter changes around the processor's run,
// and the meters reported back as output parameter changes. Nothing here allocates, locks
// or logs.
#include "vst3/AudioComponent.hpp"

#include "kit/MeterReport.hpp"
#include "vst3/HostParameters.hpp"

namespace quorvel::vst3 {

namespace {

struct QueuePoints
{
    uint32_t id = 0;
    int32_t count = 0;
    double first = 0.0;
    double last = 0.0;
};

bool readQueue(v3_param_value_queue** queue, QueuePoints& points) noexcept
{
    if (queue == nullptr)
        return false;
    auto* methods = v3_cpp_obj(queue);
    points.id = methods->get_param_id(queue);
    points.count = methods->get_point_count(queue);
    if (points.count <= 0)
        return false;
    int32_t offset = 0;
    if (methods->get_point(queue, 0, &offset, &points.first) != V3_OK)
        return false;
    points.last = points.first;
    if (points.count > 1 && methods->get_point(queue, points.count - 1, &offset, &points.last) != V3_OK)
        points.count = 1;
    return true;
}

} // namespace

// Changes that land after the block's first sample, applied once the block has run.
struct AudioComponent::PendingChanges
{
    bool programOffStep = false;  // the host sent the program list a value between its steps
    bool program = false;
    double programValue = 0.0;
    bool control[kControlCount] = {};
    double controlValue[kControlCount] = {};
};

bool AudioComponent::loadProgramIfOther(uint32_t program) noexcept
{
    // Loading is ten atomic stores. The same program sent again loads nothing, so a host
    // that re-sends the program parameter never wipes later edits.
    if (fCurrentProgram.exchange(program) == program)
        return false;
    // A block and a controller's message may load at the same time: whoever finds that the
    // program changed under its load loads the newer one again, so the values end as the
    // program in force says. Each round needs another change; a few suffice.
    for (int round = 0; round < 4; ++round)
    {
        fProcessor->loadProgram(program);
        const uint32_t now = fCurrentProgram.load();
        if (now == program)
            break;
        program = now;
    }
    fProgramToReport.store(true);
    return true;
}

void AudioComponent::applyControl(uint32_t index, double normalised) noexcept
{
    fProcessor->setParameterValue(index, static_cast<float>(toPlain(hostIdOf(index), normalised)));
}

void AudioComponent::readInputChanges(v3_param_changes** changes, PendingChanges& after) noexcept
{
    if (changes == nullptr)
        return;
    auto* methods = v3_cpp_obj(changes);
    const int32_t queueCount = methods->get_param_count(changes);

    // The program first, so that control changes in the same block override its values.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < queueCount; ++i)
        {
            QueuePoints points;
            if (!readQueue(methods->get_param_data(changes, i), points))
                continue;
            if (pass == 0 && points.id == kIdProgram)
            {
                loadProgramIfOther(programFromNormalised(points.first));
                after.program = points.count > 1;
                after.programValue = points.last;
                after.programOffStep = !isProgramStep(points.last);
            }
            else if (pass == 1 && isControlId(points.id))
            {
                const uint32_t index = parameterIndexOf(points.id);
                applyControl(index, points.first);
                after.control[index] = points.count > 1;
                after.controlValue[index] = points.last;
            }
            // Ids 0 and 1 report to the host and the meters are outputs: ignored here.
        }
}

v3_result AudioComponent::process(v3_process_data* data) noexcept
{
    if (data == nullptr)
        return V3_INVALID_ARG;
    if (data->symbolic_sample_size != V3_SAMPLE_32)
        return V3_INVALID_ARG;
    // Any block, a flush of no frames included, carries the host's edits from now on.
    fBlocksStarted.fetch_add(1);

    // Parameter changes are atomic stores and go on during a reconfiguration; the processor
    // runs only while no reconfiguration is under way.
    PendingChanges after;
    readInputChanges(data->input_params, after);

    if (fGate.enterBlock())
    {
        runBlock(*data);
        fGate.leaveBlock();
    }
    else
    {
        silenceBlock(*data);
    }

    if (after.program)
        loadProgramIfOther(programFromNormalised(after.programValue));
    for (uint32_t index = 0; index < kControlCount; ++index)
        if (after.control[index])
            applyControl(index, after.controlValue[index]);
    // A value between two steps of the program list is answered with the step in force, so
    // that what the host shows is the program that is loaded. An exact step is not echoed:
    // the host shows what it sent, and an echo it passes on to the controller later could
    // bring back a program it has replaced since.
    if (data->output_params != nullptr)
        reportProgram(data->output_params, after.programOffStep, fProgramToReport.exchange(false));
    return V3_OK;
}

namespace {

// The block's two output channels, or false when the host gave none to write.
bool outputChannels(v3_process_data& data, float* (&outputs)[2]) noexcept
{
    if (data.nframes <= 0 || data.num_output_buses < 1 || data.outputs == nullptr)
        return false;
    v3_audio_bus_buffers& out = data.outputs[0];
    if (out.num_channels < 2 || out.channel_buffers_32 == nullptr
        || out.channel_buffers_32[0] == nullptr || out.channel_buffers_32[1] == nullptr)
        return false;
    outputs[0] = out.channel_buffers_32[0];
    outputs[1] = out.channel_buffers_32[1];
    return true;
}

void writeSilence(v3_process_data& data, float* const (&outputs)[2]) noexcept
{
    const auto frames = static_cast<uint32_t>(data.nframes);
    for (float* channel : outputs)
        for (uint32_t frame = 0; frame < frames; ++frame)
            channel[frame] = 0.0f;
    data.outputs[0].channel_silence_bitset = 0x3;
}

} // namespace

void AudioComponent::silenceBlock(v3_process_data& data) noexcept
{
    float* outputs[2] = {};
    if (outputChannels(data, outputs))
        writeSilence(data, outputs);
}

void AudioComponent::runBlock(v3_process_data& data) noexcept
{
    // A block of no frames, or without usable output buffers, only carries parameter
    // changes (a flush): no buffer is touched. Blocks longer than the announced maximum
    // run as they are: the processor keeps no buffer of its own to overrun.
    float* outputs[2] = {};
    if (!outputChannels(data, outputs))
        return;
    const auto frames = static_cast<uint32_t>(data.nframes);
    v3_audio_bus_buffers& out = data.outputs[0];

    const bool haveInput = fInputBusActive.load(std::memory_order_relaxed)
                        && data.num_input_buses >= 1 && data.inputs != nullptr
                        && data.inputs[0].num_channels >= 2 && data.inputs[0].channel_buffers_32 != nullptr
                        && data.inputs[0].channel_buffers_32[0] != nullptr
                        && data.inputs[0].channel_buffers_32[1] != nullptr;
    if (!haveInput || !fOutputBusActive.load(std::memory_order_relaxed))
    {
        // No input to process (an inactive or missing input bus), or an output the host
        // switched off: silence, without running the processor on it.
        writeSilence(data, outputs);
        return;
    }

    const float* inputs[2] = {data.inputs[0].channel_buffers_32[0], data.inputs[0].channel_buffers_32[1]};
    fProcessor->exporter().run(inputs, outputs, frames);
    out.channel_silence_bitset = 0;
    reportMeters(data.output_params);
}

void AudioComponent::reportProgram(v3_param_changes** changes, bool program, bool controls) noexcept
{
    // The program in force and the values a program load gave the controls go back to the
    // host like any value the processor changes itself, in the block where it happened (or
    // the first block after a controller's message loaded it): the host shows them and
    // passes them on to the controller, with no call from the controller into the host.
    auto* methods = v3_cpp_obj(changes);
    if (program)
    {
        v3_param_id id = kIdProgram;
        int32_t queueIndex = 0;
        if (v3_param_value_queue** queue = methods->add_param_data(changes, &id, &queueIndex))
        {
            int32_t pointIndex = 0;
            v3_cpp_obj(queue)->add_point(queue, 0, normalisedFromProgram(fCurrentProgram.load()), &pointIndex);
        }
    }
    for (uint32_t index = 0; controls && index < kControlCount; ++index)
    {
        v3_param_id id = hostIdOf(index);
        int32_t queueIndex = 0;
        v3_param_value_queue** queue = methods->add_param_data(changes, &id, &queueIndex);
        if (queue == nullptr)
            continue;
        int32_t pointIndex = 0;
        v3_cpp_obj(queue)->add_point(queue, 0, toNormalised(id, fProcessor->getParameterValue(index)), &pointIndex);
    }
}

void AudioComponent::reportMeters(v3_param_changes** changes) noexcept
{
    if (changes == nullptr)
        return;
    auto* methods = v3_cpp_obj(changes);
    for (uint32_t meter = 0; meter < kMeterCount; ++meter)
    {
        const uint32_t index = kControlCount + meter;
        const float value = fProcessor->getParameterValue(index);
        const float reported = fReportedMeters[meter].load(std::memory_order_relaxed);
        if (!kit::meterMovedEnough(reported, value))
            continue;

        v3_param_id id = hostIdOf(index);
        int32_t queueIndex = 0;
        v3_param_value_queue** queue = methods->add_param_data(changes, &id, &queueIndex);
        if (queue == nullptr)
            continue;  // reported at a later block
        int32_t pointIndex = 0;
        if (v3_cpp_obj(queue)->add_point(queue, 0, toNormalised(id, value), &pointIndex) == V3_OK)
            fReportedMeters[meter].store(value, std::memory_order_relaxed);
    }
}

} // namespace quorvel::vst3
