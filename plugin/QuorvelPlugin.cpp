#include "plugin/QuorvelPlugin.hpp"

#include "plugin/EngineFields.hpp"
#include "plugin/NonFiniteSilence.hpp"
#include "plugin/PluginIds.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

START_NAMESPACE_DISTRHO

using namespace quorvel;

namespace {

constexpr uint32_t kVersion = d_version(kVersionMajor, kVersionMinor, kVersionPatch);

// -90 dBFS: keeps the meters' logarithm finite on silence.
constexpr float kMeterFloor = 3.16228e-5f;
constexpr float kMeterCeilingDb = 12.0f;
constexpr float kMeterBottomDb = -90.0f;

float clampToSpec(const uint32_t index, const float value) noexcept
{
    return std::max(kParamSpecs[index].minimum, std::min(value, kParamSpecs[index].maximum));
}

float peakToDb(const float linearPeak) noexcept
{
    const float db = 20.0f * std::log10(std::max(kMeterFloor, linearPeak));
    return std::max(std::min(db, kMeterCeilingDb), kMeterBottomDb);
}

// Where each meter row's reading comes from: the engine's block maximum, published in dB for
// the sample-peak levels and as it is for the reductions.
struct MeterReading
{
    ParamIndex param;
    float EngineState::* field;
    bool peakLevel;
};

constexpr MeterReading kMeterReadings[] = {
    {kParamInPeak, &EngineState::meterInPeak, true},
    {kParamOutPeak, &EngineState::meterOutPeak, true},
    {kParamPeakGr, &EngineState::meterPeakGr, false},
    {kParamLowGr, &EngineState::meterLowGr, false},
};

constexpr bool readingsAreDistinctMeterRows() noexcept
{
    for (size_t i = 0; i < std::size(kMeterReadings); ++i)
    {
        if (!isMeterRow(kMeterReadings[i].param))
            return false;
        for (size_t j = 0; j < i; ++j)
            if (kMeterReadings[j].param == kMeterReadings[i].param)
                return false;
    }
    return true;
}

static_assert(std::size(kMeterReadings) == kMeterCount && readingsAreDistinctMeterRows(),
              "one engine reading per meter row");

} // namespace

QuorvelPlugin::QuorvelPlugin()
    : Plugin(kParamCount, kProgramCount, 0),
      fEngine(),
      fChannels(2)
{
    // fEngine starts with the defaults as target and smoothed values and identity filters.
    prepare(fEngine, 48000.0);
    fChannels = 2;
    for (uint32_t i = 0; i < kParamCount; ++i)
        fValues[i].store(kParamSpecs[i].defaultValue);
}

void QuorvelPlugin::ioChanged(const uint16_t numInputs, const uint16_t /*numOutputs*/)
{
    fChannels = numInputs >= 2 ? 2 : 1;
}

const char* QuorvelPlugin::getLabel() const
{
    return "QuorvelHestran";
}

const char* QuorvelPlugin::getDescription() const
{
    return "Quorvel Hestran: instrumental bus balance, low-end control, transient emphasis, "
           "tonal cleanup and sample-peak headroom. 0.1.1 beta.";
}

const char* QuorvelPlugin::getMaker() const
{
    return kVendorName;
}

const char* QuorvelPlugin::getHomePage() const
{
    return "";
}

// The kit's LV2 description generator knows licences by URL or SPDX name and takes a text
// holding quotation marks as it is; anything else it writes all the same but warns about
// at every build. The product's name in quotation marks keeps the notice a plain text.
const char* QuorvelPlugin::getLicense() const
{
    return "Proprietary: \"Quorvel Hestran\" is copyright Quorvel, all rights reserved; use under the terms of your licence.";
}

uint32_t QuorvelPlugin::getVersion() const
{
    return kVersion;
}

int64_t QuorvelPlugin::getUniqueId() const
{
    return kUniqueId;
}

void QuorvelPlugin::initAudioPort(const bool input, const uint32_t index, AudioPort& port)
{
    Plugin::initAudioPort(input, index, port);
    port.groupId = kPortGroupStereo;
}

void QuorvelPlugin::initParameter(const uint32_t index, Parameter& parameter)
{
    if (index >= kParamCount)
        return;

    const ParamSpec& spec = kParamSpecs[index];
    parameter.name = spec.name;
    parameter.symbol = spec.symbol;
    parameter.unit = spec.unit;
    parameter.ranges.def = spec.defaultValue;
    parameter.ranges.min = spec.minimum;
    parameter.ranges.max = spec.maximum;
    parameter.hints = spec.kind == ParamKind::Meter ? kParameterIsOutput : kParameterIsAutomatable;

    if (spec.kind == ParamKind::Bypass)
    {
        parameter.hints = kParameterIsAutomatable | kParameterIsBoolean;
        // The field alone: initDesignation would also rename the symbol, which is the key
        // of this parameter in saved projects.
        parameter.designation = kParameterDesignationBypass;
    }
}

void QuorvelPlugin::initProgramName(const uint32_t index, String& programName)
{
    if (index < kProgramCount)
        programName = kProgramNames[index];
}

float QuorvelPlugin::getParameterValue(const uint32_t index) const
{
    return index < kParamCount ? fValues[index].load() : 0.0f;
}

void QuorvelPlugin::setParameterValue(const uint32_t index, const float value)
{
    // Meters are written only by run(); a non-finite value never reaches the clamp.
    if (index >= kControlCount || !std::isfinite(value))
        return;
    fValues[index].store(clampToSpec(index, value));
}

void QuorvelPlugin::loadProgram(const uint32_t index)
{
    if (index >= kProgramCount)
        return;
    for (uint32_t i = 0; i < kControlCount; ++i)
        setParameterValue(i, kFactoryPrograms[index][i]);
}

void QuorvelPlugin::activate()
{
    takeSnapshot();
    prepare(fEngine, getSampleRate());
}

void QuorvelPlugin::run(const float** const inputs, float** const outputs, const uint32_t frames)
{
    takeSnapshot();
    for (const MeterReading& meter : kMeterReadings)
        fEngine.*meter.field = 0.0f;
    process(fEngine, inputs, outputs, frames, static_cast<uint32_t>(fChannels));
    // Whatever state the engine was brought into, no sample that is not finite reaches a
    // host, in any format: such a sample leaves as silence.
    for (uint32_t channel = 0; channel < static_cast<uint32_t>(fChannels); ++channel)
        silenceNonFinite(outputs[channel], frames);
    publishMeters();
}

void QuorvelPlugin::sampleRateChanged(const double newSampleRate)
{
    prepare(fEngine, newSampleRate);
}

void QuorvelPlugin::takeSnapshot() noexcept
{
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        const float value = fValues[i].load();
        if (std::isfinite(value))
            fEngine.target.*engineFieldOf(static_cast<ParamIndex>(i)) = clampToSpec(i, value);
    }
}

void QuorvelPlugin::publishMeters() noexcept
{
    // Reductions are published unlimited; the host's view clamps them to the declared range.
    for (const MeterReading& meter : kMeterReadings)
    {
        const float reading = fEngine.*meter.field;
        fValues[meter.param].store(meter.peakLevel ? peakToDb(reading) : reading);
    }
}

Plugin* createPlugin()
{
    return new QuorvelPlugin();
}

END_NAMESPACE_DISTRHO
