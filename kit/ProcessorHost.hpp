// The one way to create the kit's processor exporter. The kit hands a new instance its
// buffer size, sample rate and bundle path through unguarded globals that its constructor
// reads: they are set here just before the exporter is built and reset right after, under
// one lock, so instances created from several host threads never see each other's values.
// Format-free: compiled into each module with that module's target define.
#pragma once

#include "DistrhoPluginInternal.hpp"
#include "state/StateBlock.hpp"

#include <cstdint>
#include <memory>

namespace quorvel::kit {

struct ProcessorSettings
{
    uint32_t bufferSize = 512;
    double sampleRate = 48000.0;
    const char* bundlePath = nullptr;
};

// The kit takes no buffer size below 2 frames (it prints an assertion into the host's log
// for one). The processor handles blocks of any length and keeps nothing sized from the
// maximum, so a host's maximum of one frame is handed over as 2 and changes no output.
constexpr uint32_t kitBufferSizeFor(uint32_t hostMaximum) noexcept
{
    return hostMaximum < 2 ? 2 : hostMaximum;
}

// The exporter's three host callbacks stay unset: this plug-in sends no MIDI, requests no
// parameter changes of its own and has no state keys.
std::unique_ptr<DISTRHO::PluginExporter> createProcessor(const ProcessorSettings& settings);

// A processor instance with the 0-based indices of the parameter table, guarded against
// indices the table has not: controls below controlCount are set, any row read. It is also
// what the saved state block is written from and read into, for every binding.
class ProcessorHost final : public StateReceiver
{
public:
    explicit ProcessorHost(const ProcessorSettings& settings = {});

    DISTRHO::PluginExporter& exporter() noexcept { return *fExporter; }
    const DISTRHO::PluginExporter& exporter() const noexcept { return *fExporter; }

    // Factory programs only; other numbers load nothing.
    void loadProgram(uint32_t program) override;
    // Controls only; the processor clamps and ignores non-finite values itself.
    void setParameterValue(uint32_t index, float value) override;
    float getParameterValue(uint32_t index) const override;

private:
    std::unique_ptr<DISTRHO::PluginExporter> fExporter;
};

} // namespace quorvel::kit
