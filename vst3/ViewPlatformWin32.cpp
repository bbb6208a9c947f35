// The editor view on Windows: the host's parent is an HWND, and a thread timer of our own
// (SetTimer without a window) ticks the editor, since Windows hosts offer no run loop
// interface. The timer's messages come through the host's message loop on the thread that
// attached the view, the editor's thread, so the tick never runs inside one of the host's
// own calls to the view.
#include "vst3/ViewPlatform.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>

namespace quorvel::vst3 {

bool isSupportedPlatformType(const char* type) noexcept
{
    return type != nullptr && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_HWND) == 0;
}

struct ViewTicker::Timer
{
    UINT_PTR id = 0;
    TickFunction tick = nullptr;
    void* context = nullptr;
};

namespace {

// The running timers by id. KillTimer leaves a WM_TIMER already posted in the queue, so a
// stopped timer can still reach timerProc once: it finds nothing here and does nothing.
// Views on different threads share the table, hence the lock (never held during a tick).
std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}

std::map<UINT_PTR, ViewTicker::Timer*>& runningTimers()
{
    static std::map<UINT_PTR, ViewTicker::Timer*> timers;
    return timers;
}

void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    ViewTicker::TickFunction tick = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> guard(tableLock());
        const auto found = runningTimers().find(id);
        if (found == runningTimers().end())
            return;
        tick = found->second->tick;
        context = found->second->context;
    }
    tick(context);
}

} // namespace

ViewTicker::~ViewTicker()
{
    stop();
}

// The frame is not needed: the timer is the system's.
bool ViewTicker::start(v3_plugin_frame**, TickFunction tick, void* context) noexcept
{
    stop();
    if (tick == nullptr)
        return false;
    auto* timer = new Timer();
    timer->tick = tick;
    timer->context = context;
    {
        // Under the lock: the id is in the table before its first message can be looked up.
        std::lock_guard<std::mutex> guard(tableLock());
        timer->id = SetTimer(nullptr, 0, static_cast<UINT>(kTickIntervalMs), timerProc);
        if (timer->id == 0)
        {
            delete timer;
            return false;
        }
        runningTimers()[timer->id] = timer;
    }
    fTimer = timer;
    return true;
}

void ViewTicker::stop() noexcept
{
    Timer* const timer = fTimer;
    if (timer == nullptr)
        return;
    fTimer = nullptr;
    {
        std::lock_guard<std::mutex> guard(tableLock());
        runningTimers().erase(timer->id);
    }
    KillTimer(nullptr, timer->id);
    delete timer;
}

} // namespace quorvel::vst3
