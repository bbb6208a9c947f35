// One block on the audio thread, and flush: the host's parameter events around the
// processor's run, the meters and the editor's gestures sent back as events. Nothing here
// allocates, locks or logs.
#include "clap/HestranClap.hpp"

#include "clap/ParamView.hpp"
#include "kit/MeterReport.hpp"

namespace quorvel::clap {

namespace {

const clap_event_param_value_t* paramValueOf(const clap_event_header_t* header) noexcept
{
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
        || header->size < sizeof(clap_event_param_value_t))
        return nullptr;
    return reinterpret_cast<const clap_event_param_value_t*>(header);
}

bool pushValue(const clap_output_events_t* out, uint32_t index, double value) noexcept
{
    clap_event_param_value_t event{};
    event.header.size = sizeof(event);
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = index;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return out->try_push(out, &event.header);
}

bool pushGesture(const clap_output_events_t* out, uint32_t index, bool begin) noexcept
{
    clap_event_param_gesture_t event{};
    event.header.size = sizeof(event);
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    event.header.flags = 0;
    event.param_id = index;
    return out->try_push(out, &event.header);
}

// The block's two channels of one port, or false when the host gave none.
template <class Channel>
bool stereoChannels(const clap_audio_buffer_t* buffers, uint32_t count, Channel (&channels)[2]) noexcept
{
    if (buffers == nullptr || count < 1 || buffers[0].channel_count < 2 || buffers[0].data32 == nullptr
        || buffers[0].data32[0] == nullptr || buffers[0].data32[1] == nullptr)
        return false;
    channels[0] = buffers[0].data32[0];
    channels[1] = buffers[0].data32[1];
    return true;
}

} // namespace

void HestranClap::applyHostValue(uint32_t index, double value) noexcept
{
    float plain = 0.0f;
    if (!hostValueToPlain(index, value, plain))
        return;
    const float held = fProcessor->getParameterValue(index);
    fProcessor->setParameterValue(index, plain);
    if (fProcessor->getParameterValue(index) != held)
        fEditorLink.noteParameter(index);
}

void HestranClap::applyInputEvents(const clap_input_events_t* in, bool lastValues) noexcept
{
    // As the VST3 binding does with its queues: a parameter's first value of the block is in
    // force for the block, its last one from the next block on; both formats then give the
    // same output for the same automation.
    if (in == nullptr)
        return;
    const uint32_t count = in->size(in);
    bool seen[kControlCount] = {};
    double last[kControlCount] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        const clap_event_param_value_t* event = paramValueOf(in->get(in, i));
        if (event == nullptr || !isControlId(event->param_id))
            continue;
        if (!lastValues && !seen[event->param_id])
            applyHostValue(event->param_id, event->value);
        seen[event->param_id] = true;
        last[event->param_id] = event->value;
    }
    if (!lastValues)
        return;
    for (uint32_t index = 0; index < kControlCount; ++index)
        if (seen[index])
            applyHostValue(index, last[index]);
}

clap_process_status HestranClap::process(const clap_process_t* process) noexcept
{
    if (process == nullptr)
        return CLAP_PROCESS_ERROR;
    // A host that activates or deactivates on another thread while blocks go on (against the
    // CLAP rules) finds the processor untouched by them meanwhile; the blocks that arrive
    // then pass through silent, and their values still apply.
    if (!fGate.enterBlock())
    {
        passBlockThrough(*process);
        return CLAP_PROCESS_CONTINUE;
    }
    if (!fActive.load())
    {
        fGate.leaveBlock();
        return CLAP_PROCESS_ERROR;
    }
    runBlock(*process);
    fGate.leaveBlock();
    return CLAP_PROCESS_CONTINUE;
}

void HestranClap::runBlock(const clap_process_t& process) noexcept
{
    applyInputEvents(process.in_events, false);

    float* outputs[2] = {};
    const float* inputs[2] = {};
    const uint32_t frames = process.frames_count;
    if (frames > 0 && stereoChannels(process.audio_outputs, process.audio_outputs_count, outputs))
    {
        if (stereoChannels(process.audio_inputs, process.audio_inputs_count, inputs))
        {
            fProcessor->exporter().run(inputs, outputs, frames);
        }
        else
        {
            for (float* channel : outputs)
                for (uint32_t frame = 0; frame < frames; ++frame)
                    channel[frame] = 0.0f;
        }
        process.audio_outputs[0].constant_mask = 0;
        reportMeters(process.out_events);
    }

    applyInputEvents(process.in_events, true);
    sendEditorEvents(process.out_events);
}

void HestranClap::passBlockThrough(const clap_process_t& process) noexcept
{
    float* outputs[2] = {};
    const uint32_t frames = process.frames_count;
    if (frames > 0 && stereoChannels(process.audio_outputs, process.audio_outputs_count, outputs))
    {
        for (float* channel : outputs)
            for (uint32_t frame = 0; frame < frames; ++frame)
                channel[frame] = 0.0f;
        process.audio_outputs[0].constant_mask = 0;
    }
    applyInputEvents(process.in_events, true);
    sendEditorEvents(process.out_events);
}

void HestranClap::flush(const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    // Outside processing the host's values apply at once and the editor's reach the host;
    // no block runs, so no meter moves.
    applyInputEvents(in, true);
    sendEditorEvents(out);
}

void HestranClap::reportMeters(const clap_output_events_t* out) noexcept
{
    if (out == nullptr)
        return;
    for (uint32_t meter = 0; meter < kMeterCount; ++meter)
    {
        const uint32_t index = kControlCount + meter;
        const float value = fProcessor->getParameterValue(index);
        if (!kit::meterMovedEnough(fReportedMeters[meter].load(std::memory_order_relaxed), value))
            continue;
        if (pushValue(out, index, plainToHostValue(index, value)))
        {
            fReportedMeters[meter].store(value, std::memory_order_relaxed);
            fEditorLink.noteParameter(index);
        }
    }
}

void HestranClap::sendEditorEvents(const clap_output_events_t* out) noexcept
{
    if (out == nullptr)
        return;
    EditorEvent event{};
    while (fEditorEvents.pop(event))
    {
        if (event.kind == EditorEvent::kValue)
            pushValue(out, event.index, event.value);
        else
            pushGesture(out, event.index, event.kind == EditorEvent::kBegin);
    }
}

} // namespace quorvel::clap
