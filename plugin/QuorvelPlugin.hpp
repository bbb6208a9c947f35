// The processor: parameter values shared with the host, and the block wrapper around the
// signal engine.
#pragma once

#include "DistrhoPlugin.hpp"
#include "dsp/Engine.hpp"
#include "plugin/ParamSpecs.hpp"

#include <atomic>

START_NAMESPACE_DISTRHO

class QuorvelPlugin : public Plugin
{
public:
    QuorvelPlugin();

    // The channel count handed to the engine, 1 or 2; larger counts are stored as 2, since
    // the engine writes at most two outputs.
    void ioChanged(uint16_t numInputs, uint16_t numOutputs);

    // Read-only view of the engine, for inspection by tools and tests.
    const quorvel::EngineState& getEngine() const noexcept { return fEngine; }

protected:
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override;
    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void loadProgram(uint32_t index) override;

    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void sampleRateChanged(double newSampleRate) override;

private:
    // Copies the finite, clamped control values into the engine's targets.
    void takeSnapshot() noexcept;
    void publishMeters() noexcept;

    quorvel::EngineState fEngine;
    int32_t fChannels;
    std::atomic<float> fValues[quorvel::kParamCount];

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvelPlugin)
};

END_NAMESPACE_DISTRHO
