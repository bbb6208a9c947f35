// The engine's parameter record by parameter row: the processor writes each control row into
// the field named here. The record, its field table and its defaults must follow the control
// rows, so they are checked against the table at compile time.
#pragma once

#include "dsp/EngineState.hpp"
#include "plugin/ParamSpecs.hpp"

namespace quorvel {

static_assert(kEngineParamCount == kControlCount, "one engine field per control row");
static_assert(sizeof(EngineParams) == sizeof(float) * kEngineParamCount,
              "every engine parameter field is in kEngineParamFields");

constexpr float EngineParams::* engineFieldOf(ParamIndex control) noexcept
{
    return kEngineParamFields[control];
}

namespace table_checks {

constexpr bool engineDefaultsAreTheRowDefaults() noexcept
{
    constexpr EngineParams kDefaults{};
    for (uint32_t i = 0; i < kControlCount; ++i)
        if (kDefaults.*kEngineParamFields[i] != kParamSpecs[i].defaultValue)
            return false;
    return true;
}

} // namespace table_checks

static_assert(table_checks::engineDefaultsAreTheRowDefaults(),
              "the engine record starts at the control rows' defaults");

} // namespace quorvel
