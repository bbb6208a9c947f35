#include "ProcessorInstance.hpp"

#include <mutex>

namespace quorvel::vst3 {

namespace {

// The kit hands these to the new instance through unguarded globals, read while the
// exporter is constructed: creations from two host threads must not overlap.
std::mutex gCreationMutex;

// The edit controller is never told the host's settings; the component sets them later.
constexpr uint32_t kInitialBufferSize = 512;
constexpr double kInitialSampleRate = 48000.0;

} // namespace

ProcessorInstance::ProcessorInstance()
{
    const std::lock_guard<std::mutex> lock(gCreationMutex);
    DISTRHO::d_nextBufferSize = kInitialBufferSize;
    DISTRHO::d_nextSampleRate = kInitialSampleRate;
    DISTRHO::d_nextBundlePath = nullptr;
    DISTRHO::d_nextPluginIsDummy = false;
    DISTRHO::d_nextPluginIsSelfTest = false;
    DISTRHO::d_nextCanRequestParameterValueChanges = false;
    fExporter = std::make_unique<DISTRHO::PluginExporter>(nullptr, nullptr, nullptr, nullptr);
    DISTRHO::d_nextBufferSize = 0;
    DISTRHO::d_nextSampleRate = 0.0;
}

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
