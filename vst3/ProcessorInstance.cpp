#include "ProcessorInstance.hpp"

#include "ProcessorHost.hpp"

namespace quorvel::vst3 {

// The edit controller is never told the host's settings; the component sets them later, so
// both start from the kit host's defaults (512 frames, 48 kHz).
ProcessorInstance::ProcessorInstance() : fExporter(kit::createProcessor(kit::ProcessorSettings{})) {}

ProcessorInstance::~ProcessorInstance() = default;

void ProcessorInstance::loadProgram(uint32_t program)
{
    if (program < fExporter->getProgramCount())
        fExporter->loadProgram(program);
}

void ProcessorInstance::setParameterValue(uint32_t index, float value)
{
    if (index < kControlCount)
        fExporter->setParameterValue(index, value);
}

float ProcessorInstance::getParameterValue(uint32_t index) const
{
    return index < kParamCount ? fExporter->getParameterValue(index) : 0.0f;
}

} // namespace quorvel::vst3
