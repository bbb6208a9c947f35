/*
 * Runs the processor without a plugin format around it: most calls go straight to the exporter
 * inside the kit's ProcessorHost. The channel count and the engine's state are reached through a
 * direct pointer to the same processor. The channel count is also kept here, because run() needs
 * it to choose its pointers.
 */
#include "tools/host/OfflineHost.hpp"

#include "DistrhoPluginInternal.hpp"
#include "kit/ProcessorHost.hpp"
#include "plugin/QuorvelPlugin.hpp"

namespace quorvel {

namespace {

kit::ProcessorSettings settingsFor(const double sampleRate, const uint32_t maxBlockFrames)
{
    kit::ProcessorSettings settings;
    settings.bufferSize = maxBlockFrames;
    settings.sampleRate = sampleRate;
    return settings;
}

} // namespace

// fHost is declared first and so is built before fProcessor is taken from it. That pointer is
// borrowed: it is valid only as long as fHost lives.
OfflineHost::OfflineHost(const double sampleRate, const uint32_t maxBlockFrames)
    : fHost(std::make_unique<kit::ProcessorHost>(settingsFor(sampleRate, maxBlockFrames))),
      fProcessor(static_cast<DISTRHO::QuorvelPlugin*>(
          static_cast<DISTRHO::Plugin*>(fHost->exporter().getInstancePointer()))),
      fMaxBlockFrames(maxBlockFrames),
      fChannels(2)
{
}

OfflineHost::~OfflineHost()
{
    fHost->exporter().deactivateIfNeeded();
}

void OfflineHost::loadProgram(const uint32_t program)
{
    fHost->exporter().loadProgram(program);
}

void OfflineHost::setParameter(const uint32_t index, const float value)
{
    fHost->exporter().setParameterValue(index, value);
}

float OfflineHost::parameter(const uint32_t index) const
{
    return fHost->exporter().getParameterValue(index);
}

StateReceiver& OfflineHost::stateReceiver() noexcept
{
    return *fHost;
}

void OfflineHost::setChannels(const uint32_t channels)
{
    // Any count is brought to 1 or 2: 0 gives mono, 6 gives stereo.
    fChannels = channels >= 2 ? 2 : 1;
    fProcessor->ioChanged(static_cast<uint16_t>(fChannels), static_cast<uint16_t>(fChannels));
}

void OfflineHost::setSampleRate(const double sampleRate)
{
    fHost->exporter().setSampleRate(sampleRate, true);
}

double OfflineHost::sampleRate() const noexcept
{
    return fHost->exporter().getSampleRate();
}

void OfflineHost::activate()
{
    // Deactivating first makes a call on an already active host a fresh activation.
    fHost->exporter().deactivateIfNeeded();
    fHost->exporter().activate();
}

void OfflineHost::deactivate()
{
    fHost->exporter().deactivateIfNeeded();
}

void OfflineHost::run(const float* const* const inputs, float* const* const outputs,
                      const uint32_t frames) noexcept
{
    // The kit's signature wants two writable pointer slots on each side; a mono run
    // repeats the one channel, which the processor then neither reads nor writes.
    const float* in[2] = {inputs[0], fChannels == 2 ? inputs[1] : inputs[0]};
    float* out[2] = {outputs[0], fChannels == 2 ? outputs[1] : outputs[0]};
    fHost->exporter().run(in, out, frames);
}

const EngineState& OfflineHost::engine() const noexcept
{
    return fProcessor->getEngine();
}

} // namespace quorvel
