// One processor instance created through the kit's exporter, with the 0-based parameter
// indices of the parameter table, plus its view as the state block's receiver. The audio
// component and the edit controller each own one; they share nothing.
#pragma once

#include "DistrhoPluginInternal.hpp"
#include "state/StateBlock.hpp"

#include <memory>

namespace quorvel::vst3 {

class ProcessorInstance final : public StateReceiver
{
public:
    ProcessorInstance();
    ~ProcessorInstance() override;

    DISTRHO::PluginExporter& exporter() noexcept { return *fExporter; }
    const DISTRHO::PluginExporter& exporter() const noexcept { return *fExporter; }

    // StateReceiver: the processor clamps and ignores non-finite values itself.
    void loadProgram(uint32_t program) override;
    void setParameterValue(uint32_t index, float value) override;
    float getParameterValue(uint32_t index) const override;

private:
    std::unique_ptr<DISTRHO::PluginExporter> fExporter;
};

} // namespace quorvel::vst3
