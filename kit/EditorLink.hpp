// How values reach an open editor from the edit controller. The host changes values on any
// of its threads; the editor hears of them only on its own thread, at the view's tick. The
// controller keeps a change count per parameter and one for the program; each open view
// remembers the counts it has delivered, so every changed parameter reaches its editor at
// most once per tick, with the latest value, however often it changed in between.
#pragma once

#include "plugin/ParamSpecs.hpp"

#include <atomic>
#include <cstdint>

namespace quorvel::kit {

// Written by the controller from any thread, read by the views.
class EditorLinkRecord
{
public:
    void noteParameter(uint32_t index) noexcept;
    void noteProgram() noexcept;
    // All ten controls at once, as after reading a saved state.
    void noteAllControls() noexcept;

    uint32_t parameterVersion(uint32_t index) const noexcept;
    uint32_t programVersion() const noexcept;

private:
    std::atomic<uint32_t> fParameterVersions[kParamCount] = {};
    std::atomic<uint32_t> fProgramVersion{0};
};

// The controller's current program and values, in each parameter's own unit.
class LinkValues
{
public:
    virtual ~LinkValues() = default;
    virtual uint32_t currentProgram() const noexcept = 0;
    virtual float plainValue(uint32_t index) const noexcept = 0;
};

// The editor's side: the kit's two notifications.
class EditorSink
{
public:
    virtual ~EditorSink() = default;
    virtual void programLoaded(uint32_t program) = 0;
    virtual void parameterChanged(uint32_t index, float value) = 0;
};

// One open view's deliveries.
class EditorDeliveries
{
public:
    // Right after the editor opens: the program, then all fourteen values in index order.
    void open(const EditorLinkRecord& record, const LinkValues& values, EditorSink& sink);
    // Each tick: a changed program first, then each changed parameter once, in index order.
    void tick(const EditorLinkRecord& record, const LinkValues& values, EditorSink& sink);

private:
    uint32_t fProgramVersion = 0;
    uint32_t fParameterVersions[kParamCount] = {};
};

// Whether a value set by the host is news for the editor. A value within 1e-7 of the one
// held (normalised) is not, so an editor's own edit echoed back by the host does not return
// to it; the bypass counts only when it crosses its midpoint; a meter counts on any change.
bool hostValueIsNews(uint32_t parameterIndex, double heldNormalised, double newNormalised) noexcept;

} // namespace quorvel::kit
