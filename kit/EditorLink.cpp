/*
 * Brings value and program changes to an open editor by comparing change counts, with no queue of
 * values. A note call only raises a count; a later tick finds the difference, reads the current
 * value and hands it to the sink. Call open before the first tick, since it takes the starting
 * counts and sends everything once.
 */
#include "kit/EditorLink.hpp"

#include <cmath>

namespace quorvel::kit {

namespace {
constexpr double kEchoTolerance = 1e-7;
} // namespace

void EditorLinkRecord::noteParameter(uint32_t index) noexcept
{
    // Store the new value before noting it: this release pairs with the acquire load in
    // parameterVersion, so a tick that sees the count also sees the value.
    if (index < kParamCount)
        fParameterVersions[index].fetch_add(1, std::memory_order_release);
}

void EditorLinkRecord::noteProgram() noexcept
{
    fProgramVersion.fetch_add(1, std::memory_order_release);
}

void EditorLinkRecord::noteAllControls() noexcept
{
    for (uint32_t index = 0; index < kControlCount; ++index)
        noteParameter(index);
}

uint32_t EditorLinkRecord::parameterVersion(uint32_t index) const noexcept
{
    return index < kParamCount ? fParameterVersions[index].load(std::memory_order_acquire) : 0;
}

uint32_t EditorLinkRecord::programVersion() const noexcept
{
    return fProgramVersion.load(std::memory_order_acquire);
}

void EditorDeliveries::open(const EditorLinkRecord& record, const LinkValues& values, EditorSink& sink)
{
    // The counts first: a change made while the opening values are read comes again later.
    fProgramVersion = record.programVersion();
    for (uint32_t index = 0; index < kParamCount; ++index)
        fParameterVersions[index] = record.parameterVersion(index);

    sink.programLoaded(values.currentProgram());
    for (uint32_t index = 0; index < kParamCount; ++index)
        sink.parameterChanged(index, values.plainValue(index));
}

void EditorDeliveries::tick(const EditorLinkRecord& record, const LinkValues& values, EditorSink& sink)
{
    const uint32_t programVersion = record.programVersion();
    if (programVersion != fProgramVersion)
    {
        fProgramVersion = programVersion;
        sink.programLoaded(values.currentProgram());
    }
    for (uint32_t index = 0; index < kParamCount; ++index)
    {
        const uint32_t version = record.parameterVersion(index);
        // Tested for inequality, not order, so a count that wraps to 0 still shows as a change.
        if (version == fParameterVersions[index])
            continue;
        fParameterVersions[index] = version;
        sink.parameterChanged(index, values.plainValue(index));
    }
}

bool hostValueIsNews(uint32_t parameterIndex, double heldNormalised, double newNormalised) noexcept
{
    if (parameterIndex >= kControlCount)
        return newNormalised != heldNormalised;
    // Exactly 0.5 counts as off: 0.5 to 0.6 is news, 0.6 to 1.0 is not.
    if (parameterIndex == kParamBypass)
        return (heldNormalised > 0.5) != (newNormalised > 0.5);
    // A move from 0.45 to 0.45000001 stays within the tolerance and is dropped.
    return std::fabs(newNormalised - heldNormalised) > kEchoTolerance;
}

} // namespace quorvel::kit
