// The edit controller: the host's view of the parameters and the factory programs, on a
// processor instance of its own. One object answers as IEditController and IUnitInfo.
#pragma once

#include "ComSupport.hpp"
#include "ParamSpecs.hpp"
#include "ProcessorInstance.hpp"

#include "travesty/edit_controller.h"
#include "travesty/unit.h"

#include <atomic>
#include <memory>

namespace quorvel::vst3 {

class EditController
{
public:
    // A new controller holding one reference; the host releases it with unref.
    EditController();

    v3_result queryInterface(const v3_tuid iid, void** object) noexcept;
    uint32_t ref() noexcept { return fRefs.ref(); }
    uint32_t unref() noexcept;

    v3_result terminate() noexcept;
    v3_result setComponentState(v3_bstream** stream) noexcept;
    double getParameterNormalised(uint32_t id) const noexcept;
    v3_result setParameterNormalised(uint32_t id, double normalised) noexcept;
    v3_result setComponentHandler(v3_component_handler** handler) noexcept;

private:
    ~EditController();

    void selectProgram(uint32_t program) noexcept;
    void releaseHandler() noexcept;

    InterfaceSlot<EditController, v3_edit_controller_cpp> fControllerSlot;
    InterfaceSlot<EditController, v3_unit_information_cpp> fUnitSlot;
    RefCount fRefs;

    std::unique_ptr<ProcessorInstance> fProcessor;

    // Hosts call the controller from several threads: every field here is atomic.
    std::atomic<uint32_t> fCurrentProgram{0};
    std::atomic<v3_component_handler**> fHandler{nullptr};
    std::atomic<double> fBufferSizeReport{0.0};
    std::atomic<double> fSampleRateReport{0.0};
    // The meters as the host passed them on from the component, in their own unit.
    std::atomic<float> fMeters[kParamCount - kControlCount];
};

} // namespace quorvel::vst3
