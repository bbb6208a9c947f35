// The parts of the editor view that depend on the windowing system the host embeds it in:
// which platform type the view accepts, what the host's parent handle is, and what drives
// the editor's tick. One implementation file per system: ViewPlatformX11.cpp on Linux,
// ViewPlatformWin32.cpp on Windows.
#pragma once

#include "travesty/view.h"

#include <cstdint>

namespace quorvel::vst3 {

// The host's platform type for the parent window that this build can embed into.
bool isSupportedPlatformType(const char* type) noexcept;

// Calls a function about every 16 ms on the editor's thread while it runs. On Linux the
// host's run loop drives it (a timer registered with the IRunLoop of the view's frame), on
// Windows a thread timer of the system's; either way the tick never runs inside one of the
// host's own calls.
class ViewTicker
{
public:
    using TickFunction = void (*)(void* context);

    ViewTicker() = default;
    ~ViewTicker();
    ViewTicker(const ViewTicker&) = delete;
    ViewTicker& operator=(const ViewTicker&) = delete;

    // False when the frame offers nothing to tick from; the view then cannot run.
    bool start(v3_plugin_frame** frame, TickFunction tick, void* context) noexcept;
    // After this returns, the function is not called again, even by a host that keeps the
    // timer object alive.
    void stop() noexcept;

    // The object the host's run loop holds.
    struct Timer;

private:
    Timer* fTimer = nullptr;
};

constexpr uint64_t kTickIntervalMs = 16;

} // namespace quorvel::vst3
