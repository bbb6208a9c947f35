#include "tools/host/OfflineHost.hpp"

#include "DistrhoPluginInternal.hpp"
#include "kit/ProcessorHost.hpp"
#include "plugin/QuorvelPlugin.hpp"

namespace quorvel {

namespace {

DISTRHO::PluginExporter* createExporter(const double sampleRate, const uint32_t maxBlockFrames)
{
    kit::ProcessorSettings settings;
    settings.bufferSize = maxBlockFrames;
    settings.sampleRate = sampleRate;
    return kit::createProcessor(settings).release();
}

} // namespace

OfflineHost::OfflineHost(const double sampleRate, const uint32_t maxBlockFrames)
    : fExporter(createExporter(sampleRate, maxBlockFrames)),
      fProcessor(static_cast<DISTRHO::QuorvelPlugin*>(
          static_cast<DISTRHO::Plugin*>(fExporter->getInstancePointer()))),
      fMaxBlockFrames(maxBlockFrames),
      fChannels(2)
{
}

OfflineHost::~OfflineHost()
{
    fExporter->deactivateIfNeeded();
}

void OfflineHost::loadProgram(const uint32_t program)
{
    fExporter->loadProgram(program);
}

void OfflineHost::setParameter(const uint32_t index, const float value)
{
    fExporter->setParameterValue(index, value);
}

float OfflineHost::parameter(const uint32_t index) const
{
    return fExporter->getParameterValue(index);
}

void OfflineHost::setChannels(const uint32_t channels)
{
    fChannels = channels >= 2 ? 2 : 1;
    fProcessor->ioChanged(static_cast<uint16_t>(fChannels), static_cast<uint16_t>(fChannels));
}

void OfflineHost::setSampleRate(const double sampleRate)
{
    fExporter->setSampleRate(sampleRate, true);
}

double OfflineHost::sampleRate() const noexcept
{
    return fExporter->getSampleRate();
}

void OfflineHost::activate()
{
    fExporter->deactivateIfNeeded();
    fExporter->activate();
}

void OfflineHost::deactivate()
{
    fExporter->deactivateIfNeeded();
}

void OfflineHost::run(const float* const* const inputs, float* const* const outputs,
                      const uint32_t frames) noexcept
{
    // The kit's signature wants two writable pointer slots on each side; a mono run
    // repeats the one channel, which the processor then neither reads nor writes.
    const float* in[2] = {inputs[0], fChannels == 2 ? inputs[1] : inputs[0]};
    float* out[2] = {outputs[0], fChannels == 2 ? outputs[1] : outputs[0]};
    fExporter->run(in, out, frames);
}

const EngineState& OfflineHost::engine() const noexcept
{
    return fProcessor->getEngine();
}

} // namespace quorvel
