// The edit controller: the host's view of the parameters and the factory programs, on a
// processor instance of its own. One object answers as IEditController and IUnitInfo. It
// also records what an open editor view still has to hear, and passes the editor's edits on
// to the host's component handler.
#pragma once

#include "kit/EditorLink.hpp"
#include "kit/ProcessorHost.hpp"
#include "plugin/ParamSpecs.hpp"
#include "vst3/ComSupport.hpp"
#include "vst3/ViewController.hpp"

#include "travesty/edit_controller.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"

#include <atomic>
#include <memory>

namespace quorvel::vst3 {

class EditController final : public ViewController
{
public:
    // A new controller holding one reference; the host releases it with unref.
    EditController();

    v3_result queryInterface(const v3_tuid iid, void** object) noexcept;
    uint32_t ref() noexcept override { return fRefs.ref(); }
    uint32_t unref() noexcept override;

    v3_result initialize(v3_funknown** context) noexcept;
    v3_result terminate() noexcept;
    // IConnectionPoint: the host connects the controller to the audio component (or to a
    // proxy of it); the controller tells it of each program the host chooses here and of
    // each control value that changes here.
    v3_result connect(v3_connection_point** other) noexcept;
    v3_result disconnect(v3_connection_point** other) noexcept;
    v3_result setComponentState(v3_bstream** stream) noexcept;
    double getParameterNormalised(uint32_t id) const noexcept;
    v3_result setParameterNormalised(uint32_t id, double normalised) noexcept;
    v3_result setComponentHandler(v3_component_handler** handler) noexcept;
    v3_plugin_view** createView(const char* name) noexcept;

    // For the editor view, on the editor's thread.
    const kit::EditorLinkRecord& editorLink() const noexcept override { return fEditorLink; }
    uint32_t currentProgram() const noexcept override { return fCurrentProgram.load(); }
    float plainValue(uint32_t index) const noexcept override;
    // The editor's gestures, with host parameter ids and the editor's plain values. The
    // value becomes this controller's own at once; the editor already shows it.
    void beginEditFromEditor(uint32_t id) noexcept override;
    void performEditFromEditor(uint32_t id, float plain) noexcept override;
    void endEditFromEditor(uint32_t id) noexcept override;
    // Asks the host to read all values again after a program it chose, if one is pending.
    // Only from outside the host's own calls (the view's tick).
    void sendPendingReread() noexcept override;

private:
    ~EditController() override;

    void selectProgram(uint32_t program) noexcept;
    void tellComponent(uint32_t program) noexcept;
    // The value this side now holds for a control (a host parameter id).
    void tellComponentControl(uint32_t id) noexcept;
    // Passes the message to the connected peer, if any, and releases it.
    void sendToComponent(v3_message** message) noexcept;
    void releaseHandler() noexcept;
    void releaseHostObjects() noexcept;

    InterfaceSlot<EditController, v3_edit_controller_cpp> fControllerSlot;
    InterfaceSlot<EditController, v3_unit_information_cpp> fUnitSlot;
    InterfaceSlot<EditController, v3_connection_point_cpp> fConnectionSlot;
    RefCount fRefs;

    // The edit controller is never told the host's settings: its processor keeps the kit
    // host's defaults (512 frames, 48 kHz).
    std::unique_ptr<kit::ProcessorHost> fProcessor;

    // Hosts call the controller from several threads: every field here is atomic.
    std::atomic<uint32_t> fCurrentProgram{0};
    std::atomic<v3_component_handler**> fHandler{nullptr};
    // Both held with a reference, from initialize and connect until terminate or disconnect.
    std::atomic<v3_host_application**> fHostApplication{nullptr};
    std::atomic<v3_connection_point**> fPeer{nullptr};
    std::atomic<double> fBufferSizeReport{0.0};
    std::atomic<double> fSampleRateReport{0.0};
    // The meters as the host passed them on from the component, in their own unit.
    std::atomic<float> fMeters[kParamCount - kControlCount];
    kit::EditorLinkRecord fEditorLink;
    std::atomic<bool> fRereadPending{false};
};

} // namespace quorvel::vst3
