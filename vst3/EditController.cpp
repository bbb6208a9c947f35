#include "vst3/EditController.hpp"

#include "vst3/EditControllerMessage.hpp"
#include "vst3/EditorView.hpp"
#include "vst3/HostParameters.hpp"
#include "vst3/HostStream.hpp"
#include "vst3/ViewPlatform.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel::vst3 {

namespace {

using ControllerSlot = InterfaceSlot<EditController, v3_edit_controller_cpp>;
using UnitSlot = InterfaceSlot<EditController, v3_unit_information_cpp>;
using ConnectionSlot = InterfaceSlot<EditController, v3_connection_point_cpp>;

EditController* controller(void* self) noexcept { return ControllerSlot::from(self); }

const v3_edit_controller_cpp kControllerTable = {
    kUnknownOf<ControllerSlot>,
    {
        .initialize = [](void* self, v3_funknown** context) -> v3_result {
            return controller(self)->initialize(context);
        },
        .terminate = [](void* self) -> v3_result { return controller(self)->terminate(); },
    },
    {
        .set_component_state = [](void* self, v3_bstream** stream) -> v3_result {
            return controller(self)->setComponentState(stream);
        },
        // The controller keeps no state of its own: everything lives in the component's block.
        .set_state = [](void*, v3_bstream**) -> v3_result { return V3_NOT_IMPLEMENTED; },
        .get_state = [](void*, v3_bstream**) -> v3_result { return V3_NOT_IMPLEMENTED; },
        .get_parameter_count = [](void*) -> int32_t { return static_cast<int32_t>(kHostParameterCount); },
        .get_parameter_info = [](void*, int32_t position, v3_param_info* info) -> v3_result {
            if (info == nullptr || position < 0)
                return V3_INVALID_ARG;
            return describeParameter(static_cast<uint32_t>(position), *info) ? V3_OK : V3_INVALID_ARG;
        },
        .get_parameter_string_for_value =
            [](void*, v3_param_id id, double normalised, v3_str_128 output) -> v3_result {
            char text[128];
            if (output == nullptr || !formatValueText(id, normalised, text, sizeof(text)))
                return V3_INVALID_ARG;
            copyToUtf16(output, text, 128);
            return V3_OK;
        },
        .get_parameter_value_for_string =
            [](void*, v3_param_id id, int16_t* input, double* output) -> v3_result {
            char text[128];
            if (input == nullptr || output == nullptr)
                return V3_INVALID_ARG;
            copyFromUtf16(text, input, sizeof(text));
            return parseValueText(id, text, *output) ? V3_OK : V3_INVALID_ARG;
        },
        .normalised_parameter_to_plain = [](void*, v3_param_id id, double normalised) -> double {
            return toPlain(id, normalised);
        },
        .plain_parameter_to_normalised = [](void*, v3_param_id id, double plain) -> double {
            return toNormalised(id, plain);
        },
        .get_parameter_normalised = [](void* self, v3_param_id id) -> double {
            return controller(self)->getParameterNormalised(id);
        },
        .set_parameter_normalised = [](void* self, v3_param_id id, double normalised) -> v3_result {
            return controller(self)->setParameterNormalised(id, normalised);
        },
        .set_component_handler = [](void* self, v3_component_handler** handler) -> v3_result {
            return controller(self)->setComponentHandler(handler);
        },
        .create_view = [](void* self, const char* name) -> v3_plugin_view** {
            return controller(self)->createView(name);
        },
    },
};

constexpr int32_t kRootUnitId = 0;
constexpr int32_t kFactoryProgramListId = 1;

const v3_unit_information_cpp kUnitTable = {
    kUnknownOf<UnitSlot>,
    {
        .get_unit_count = [](void*) -> int32_t { return 1; },
        .get_unit_info = [](void*, int32_t unitIndex, v3_unit_info* info) -> v3_result {
            if (info == nullptr || unitIndex != 0)
                return V3_INVALID_ARG;
            info->id = kRootUnitId;
            info->parent_unit_id = -1;
            copyToUtf16(info->name, "Root", 128);
            info->program_list_id = kFactoryProgramListId;
            return V3_OK;
        },
        .get_program_list_count = [](void*) -> int32_t { return 1; },
        .get_program_list_info = [](void*, int32_t listIndex, v3_program_list_info* info) -> v3_result {
            if (info == nullptr || listIndex != 0)
                return V3_INVALID_ARG;
            info->id = kFactoryProgramListId;
            copyToUtf16(info->name, "Factory Programs", 128);
            info->programCount = static_cast<int32_t>(kProgramCount);
            return V3_OK;
        },
        .get_program_name = [](void*, int32_t listId, int32_t program, v3_str_128 name) -> v3_result {
            if (name == nullptr || listId != kFactoryProgramListId || program < 0
                || program >= static_cast<int32_t>(kProgramCount))
                return V3_INVALID_ARG;
            copyToUtf16(name, kProgramNames[program], 128);
            return V3_OK;
        },
        .get_program_info = [](void*, int32_t, int32_t, const char*, v3_str_128) -> v3_result {
            return V3_FALSE;
        },
        .has_program_pitch_names = [](void*, int32_t, int32_t) -> v3_result { return V3_FALSE; },
        .get_program_pitch_name = [](void*, int32_t, int32_t, int16_t, v3_str_128) -> v3_result {
            return V3_FALSE;
        },
        .get_selected_unit = [](void*) -> int32_t { return kRootUnitId; },
        .select_unit = [](void*, int32_t unitId) -> v3_result {
            return unitId == kRootUnitId ? V3_OK : V3_INVALID_ARG;
        },
        .get_unit_by_bus = [](void*, int32_t, int32_t, int32_t, int32_t, int32_t* unitId) -> v3_result {
            if (unitId == nullptr)
                return V3_INVALID_ARG;
            *unitId = kRootUnitId;
            return V3_OK;
        },
        .set_unit_program_data = [](void*, int32_t, int32_t, v3_bstream**) -> v3_result {
            return V3_NOT_IMPLEMENTED;
        },
    },
};

const v3_connection_point_cpp kConnectionTable = {
    kUnknownOf<ConnectionSlot>,
    {
        .connect = [](void* self, v3_connection_point** other) -> v3_result {
            return ConnectionSlot::from(self)->connect(other);
        },
        .disconnect = [](void* self, v3_connection_point** other) -> v3_result {
            return ConnectionSlot::from(self)->disconnect(other);
        },
        // The component sends nothing this side needs.
        .notify = [](void*, v3_message** message) -> v3_result {
            return message != nullptr ? V3_FALSE : V3_INVALID_ARG;
        },
    },
};

} // namespace

EditController::EditController()
    : fControllerSlot{&kControllerTable, this},
      fUnitSlot{&kUnitTable, this},
      fConnectionSlot{&kConnectionTable, this},
      fProcessor(std::make_unique<kit::ProcessorHost>())
{
    for (uint32_t meter = 0; meter < kParamCount - kControlCount; ++meter)
        fMeters[meter].store(kParamSpecs[kControlCount + meter].defaultValue);
}

EditController::~EditController()
{
    releaseHandler();
    releaseHostObjects();
}

v3_result EditController::queryInterface(const v3_tuid iid, void** object) noexcept
{
    if (object == nullptr)
        return V3_INVALID_ARG;
    if (iid == nullptr)
    {
        *object = nullptr;
        return V3_INVALID_ARG;
    }
    void* found = nullptr;
    if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_plugin_base_iid)
        || sameTuid(iid, v3_edit_controller_iid))
        found = &fControllerSlot;
    else if (sameTuid(iid, v3_unit_information_iid))
        found = &fUnitSlot;
    else if (sameTuid(iid, v3_connection_point_iid))
        found = &fConnectionSlot;

    *object = found;
    if (found == nullptr)
        return V3_NO_INTERFACE;
    ref();
    return V3_OK;
}

uint32_t EditController::unref() noexcept
{
    uint32_t remaining = 0;
    if (fRefs.unref(remaining))
        delete this;
    return remaining;
}

v3_result EditController::initialize(v3_funknown** context) noexcept
{
    // The host's application object makes the messages for the component, where it has one.
    v3_host_application** host = nullptr;
    if (context != nullptr
        && v3_cpp_obj_query_interface(context, v3_host_application_iid, &host) != V3_OK)
        host = nullptr;
    if (v3_host_application** old = fHostApplication.exchange(host))
        v3_cpp_obj_unref(old);
    return V3_OK;
}

v3_result EditController::terminate() noexcept
{
    releaseHandler();
    releaseHostObjects();
    return V3_OK;
}

void EditController::releaseHostObjects() noexcept
{
    if (v3_connection_point** old = fPeer.exchange(nullptr))
        v3_cpp_obj_unref(old);
    if (v3_host_application** old = fHostApplication.exchange(nullptr))
        v3_cpp_obj_unref(old);
}

v3_result EditController::connect(v3_connection_point** other) noexcept
{
    if (other == nullptr)
        return V3_INVALID_ARG;
    v3_cpp_obj_ref(other);
    if (v3_connection_point** old = fPeer.exchange(other))
        v3_cpp_obj_unref(old);
    // Nothing is sent now: a host may connect after restoring the component's state, which
    // this side's program (perhaps still 0) must not overwrite.
    return V3_OK;
}

v3_result EditController::disconnect(v3_connection_point** other) noexcept
{
    if (other == nullptr)
        return V3_INVALID_ARG;
    v3_connection_point** expected = other;
    if (!fPeer.compare_exchange_strong(expected, nullptr))
        return V3_FALSE;   // not the peer this side is connected to
    v3_cpp_obj_unref(other);
    return V3_OK;
}

void EditController::tellComponent(uint32_t program) noexcept
{
    // Where the host connected nothing, the program reaches the component with its next
    // block, in the program parameter's queue.
    if (fPeer.load() != nullptr)
        sendToComponent(createProgramMessage(fHostApplication.load(), program));
}

void EditController::tellComponentControl(uint32_t id) noexcept
{
    // The host also hands the component every edit in the next block's queue; this message
    // is what the component keeps for a host that saves its state before any block has run
    // since (Ardour 7.3 with its engine stopped queues the edit for a block that never comes).
    if (fPeer.load() != nullptr)
        sendToComponent(createControlMessage(fHostApplication.load(), id,
                                             fProcessor->getParameterValue(parameterIndexOf(id))));
}

void EditController::sendToComponent(v3_message** message) noexcept
{
    if (message == nullptr)
        return;
    if (v3_connection_point** peer = fPeer.load())
        v3_cpp_obj(peer)->notify(peer, message);
    v3_cpp_obj_unref(message);
}

void EditController::releaseHandler() noexcept
{
    if (v3_component_handler** old = fHandler.exchange(nullptr))
        v3_cpp_obj_unref(old);
}

v3_result EditController::setComponentHandler(v3_component_handler** handler) noexcept
{
    if (handler != nullptr)
        v3_cpp_obj_ref(handler);
    if (v3_component_handler** old = fHandler.exchange(handler))
        v3_cpp_obj_unref(old);
    return V3_OK;
}

v3_result EditController::setComponentState(v3_bstream** stream) noexcept
{
    if (stream == nullptr)
        return V3_INVALID_ARG;
    // The same reader as the component's, into this side's processor: afterwards the host
    // reads the values that processor holds (clamped, non-finite texts ignored), never the
    // texts as stored.
    HostStream hostStream(stream);
    uint32_t program = fCurrentProgram.load();
    StateReadReport report;
    const StateResult result = readStateBlock(hostStream, *fProcessor, program, &report);
    fCurrentProgram.store(program);
    // A host reads every value after it restores a state, so a request to read them again
    // for a program it chose before is spent. Sent later, at an editor's first tick, it
    // would be taken for a change: Ardour 7.3 restores a session's program first, then the
    // state, and marks the session modified when it re-reads a value it holds as a float.
    fRereadPending.store(false);
    // An open editor shows the stored program's number first, then the ten values held
    // now: from the block where it named them, else from the program.
    if (report.programSeen && report.program < kProgramCount)
        fEditorLink.noteProgram();
    fEditorLink.noteAllControls();
    return toVst3Result(result);
}

double EditController::getParameterNormalised(uint32_t id) const noexcept
{
    switch (id)
    {
    case kIdBufferSize:
        return fBufferSizeReport.load();
    case kIdSampleRate:
        return fSampleRateReport.load();
    case kIdProgram:
        return normalisedFromProgram(fCurrentProgram.load());
    default:
        break;
    }
    if (isControlId(id))
        return toNormalised(id, fProcessor->getParameterValue(parameterIndexOf(id)));
    if (isMeterId(id))
        return toNormalised(id, fMeters[parameterIndexOf(id) - kControlCount].load());
    return 0.0;
}

v3_result EditController::setParameterNormalised(uint32_t id, double normalised) noexcept
{
    // NaN is refused; values a little outside 0 .. 1 (rounding in hosts) are limited.
    if (std::isnan(normalised))
        return V3_INVALID_ARG;
    normalised = std::clamp(normalised, 0.0, 1.0);
    switch (id)
    {
    case kIdBufferSize:
        fBufferSizeReport.store(normalised);
        return V3_OK;
    case kIdSampleRate:
        fSampleRateReport.store(normalised);
        return V3_OK;
    case kIdProgram:
        selectProgram(programFromNormalised(normalised));
        // A host that keeps the value it sent (JUCE's hosting, for one) would show a value
        // between two steps while the step in force is another one: it is asked to read the
        // values again. Only then, and only here: hosts that send the exact step (Ardour 7.3
        // among them, which deadlocks on a restart request inside this call) get none.
        if (!isProgramStep(normalised))
            if (v3_component_handler** handler = fHandler.load())
                v3_cpp_obj(handler)->restart_component(handler, V3_RESTART_PARAM_VALUES_CHANGED);
        return V3_OK;
    default:
        break;
    }
    if (!isParameterId(id))
        return V3_INVALID_ARG;
    const uint32_t index = parameterIndexOf(id);
    const double held = getParameterNormalised(id);
    const auto plain = static_cast<float>(toPlain(id, normalised));
    if (isControlId(id))
        fProcessor->setParameterValue(index, plain);
    else
        fMeters[index - kControlCount].store(plain);
    if (kit::hostValueIsNews(index, held, getParameterNormalised(id)))
    {
        fEditorLink.noteParameter(index);
        if (isControlId(id))
            tellComponentControl(id);
    }
    return V3_OK;
}

void EditController::selectProgram(uint32_t program) noexcept
{
    // The component loads the program the host chose at once, so that a state saved before
    // the next block carries it. It is told even when this side holds that program already:
    // a block may have brought the component another one since. It loads only a program
    // other than its own.
    tellComponent(program);

    // The same program again changes nothing, as on the component: hosts that echo the
    // program parameter back neither wipe later edits nor reload anything.
    if (fCurrentProgram.exchange(program) == program)
        return;
    fProcessor->loadProgram(program);
    // An open editor hears only the program's number, at its next tick, and shows the
    // program's values from its own table; that tick, outside any call of the host's, also
    // asks the host to read all values again.
    fEditorLink.noteProgram();
    fRereadPending.store(true);

    // The host hears of the new values from the audio component, which loads the same
    // program from its parameter queue and reports the ten values as output parameter
    // changes in that block; this instance answers with them from now on. No call back
    // into the host from here: a restart request made inside the host's own parameter
    // call deadlocks Ardour 7.3, which holds its plug-in lock around that call, and ten
    // edits through the component handler would be recorded as the user's automation.
}

v3_plugin_view** EditController::createView(const char* name) noexcept
{
    if (name == nullptr || std::strcmp(name, "editor") != 0)
        return nullptr;
    return createEditorView(*this);
}

float EditController::plainValue(uint32_t index) const noexcept
{
    if (index < kControlCount)
        return fProcessor->getParameterValue(index);
    if (index < kParamCount)
        return fMeters[index - kControlCount].load();
    return 0.0f;
}

void EditController::beginEditFromEditor(uint32_t id) noexcept
{
    if (v3_component_handler** handler = fHandler.load(); handler != nullptr && isControlId(id))
        v3_cpp_obj(handler)->begin_edit(handler, id);
}

void EditController::performEditFromEditor(uint32_t id, float plain) noexcept
{
    if (!isControlId(id) || !std::isfinite(plain))
        return;
    fProcessor->setParameterValue(parameterIndexOf(id), plain);
    tellComponentControl(id);
    const double normalised = toNormalised(id, plain);
    if (v3_component_handler** handler = fHandler.load())
        v3_cpp_obj(handler)->perform_edit(handler, id, normalised);
}

void EditController::endEditFromEditor(uint32_t id) noexcept
{
    if (v3_component_handler** handler = fHandler.load(); handler != nullptr && isControlId(id))
        v3_cpp_obj(handler)->end_edit(handler, id);
}

void EditController::sendPendingReread() noexcept
{
    v3_component_handler** handler = fHandler.load();
    if (handler == nullptr || !fRereadPending.exchange(false))
        return;
    v3_cpp_obj(handler)->restart_component(handler, V3_RESTART_PARAM_VALUES_CHANGED);
}

} // namespace quorvel::vst3
