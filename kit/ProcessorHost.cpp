/*
 * Builds processor exporters one at a time and keeps out-of-range program and parameter numbers
 * away from a built one. Each ProcessorHost owns the exporter that createProcessor returns.
 */
#include "kit/ProcessorHost.hpp"

#include "plugin/ParamSpecs.hpp"

#include <mutex>

namespace quorvel::kit {

namespace {
std::mutex gCreationMutex;
} // namespace

std::unique_ptr<DISTRHO::PluginExporter> createProcessor(const ProcessorSettings& settings)
{
    // Held until the function returns, so the resets below are covered as well as the
    // construction.
    const std::lock_guard<std::mutex> lock(gCreationMutex);
    DISTRHO::d_nextBufferSize = settings.bufferSize;
    DISTRHO::d_nextSampleRate = settings.sampleRate;
    DISTRHO::d_nextBundlePath = settings.bundlePath;
    DISTRHO::d_nextPluginIsDummy = false;
    DISTRHO::d_nextPluginIsSelfTest = false;
    DISTRHO::d_nextCanRequestParameterValueChanges = false;
    auto exporter = std::make_unique<DISTRHO::PluginExporter>(nullptr, nullptr, nullptr, nullptr);
    DISTRHO::d_nextBufferSize = 0;
    DISTRHO::d_nextSampleRate = 0.0;
    // Leaves no global pointing at the caller's string once the exporter is built.
    DISTRHO::d_nextBundlePath = nullptr;
    return exporter;
}

ProcessorHost::ProcessorHost(const ProcessorSettings& settings) : fExporter(createProcessor(settings)) {}

void ProcessorHost::loadProgram(uint32_t program)
{
    if (program < fExporter->getProgramCount())
        fExporter->loadProgram(program);
}

void ProcessorHost::setParameterValue(uint32_t index, float value)
{
    // Index 10, the first meter, is ignored here but can be read through getParameterValue.
    if (index < kControlCount)
        fExporter->setParameterValue(index, value);
}

float ProcessorHost::getParameterValue(uint32_t index) const
{
    return index < kParamCount ? fExporter->getParameterValue(index) : 0.0f;
}

} // namespace quorvel::kit
