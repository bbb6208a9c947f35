// The editor view on Linux: the host's parent is an X11 window id, and the host's run loop
// (IRunLoop, found on the view's frame) calls a timer of ours, which ticks the editor.
#include "vst3/ViewPlatform.hpp"

#include "vst3/ComSupport.hpp"

#include <cstring>

namespace quorvel::vst3 {

// The null test comes first because strcmp may not be given a null pointer. The match is exact,
// including case.
bool isSupportedPlatformType(const char* type) noexcept
{
    return type != nullptr && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0;
}

// The host holds the timer by reference count; it may outlive the view, so it forgets the
// tick function when stopped.
struct ViewTicker::Timer
{
    // Must stay the first member: start() passes the Timer itself as a v3_timer_handler**, so the
    // host finds the function table by reading the object's first pointer.
    const v3_timer_handler_cpp* table = nullptr;
    RefCount refs;
    // Null means stopped; on_timer then returns without touching context.
    std::atomic<TickFunction> tick{nullptr};
    void* context = nullptr;
    // Holds the reference obtained by start()'s query, which stop() gives back.
    v3_run_loop** runLoop = nullptr;

    static Timer* from(void* self) noexcept { return static_cast<Timer*>(self); }
    void unref() noexcept
    {
        uint32_t remaining = 0;
        if (refs.unref(remaining))
            delete this;
    }
};

namespace {

const v3_timer_handler_cpp kTimerTable = {
    {
        .query_interface = [](void* self, const v3_tuid iid, void** object) -> v3_result {
            if (object == nullptr)
                return V3_INVALID_ARG;
            if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_timer_handler_iid))
            {
                // The caller receives its own reference and has to release it.
                ViewTicker::Timer::from(self)->refs.ref();
                *object = self;
                return V3_OK;
            }
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        .ref = [](void* self) -> uint32_t { return ViewTicker::Timer::from(self)->refs.ref(); },
        .unref = [](void* self) -> uint32_t {
            auto* timer = ViewTicker::Timer::from(self);
            // A local copy of the count, so it can still be returned after the timer is deleted.
            uint32_t remaining = 0;
            if (timer->refs.unref(remaining))
                delete timer;
            return remaining;
        },
    },
    {
        .on_timer = [](void* self) {
            auto* timer = ViewTicker::Timer::from(self);
            if (const ViewTicker::TickFunction tick = timer->tick.load())
                tick(timer->context);
        },
    },
};

} // namespace

ViewTicker::~ViewTicker()
{
    stop();
}

bool ViewTicker::start(v3_plugin_frame** frame, TickFunction tick, void* context) noexcept
{
    // Ends an earlier registration first, so one ticker never has two timers running. This happens
    // even when the new start then fails.
    stop();
    if (frame == nullptr)
        return false;
    v3_run_loop** runLoop = nullptr;
    if (v3_cpp_obj_query_interface(frame, v3_run_loop_iid, &runLoop) != V3_OK || runLoop == nullptr)
        return false;

    auto* timer = new Timer();
    timer->table = &kTimerTable;
    timer->context = context;
    // Table, context and tick are all set before registering, since the host may call the timer
    // from then on.
    timer->tick.store(tick);
    timer->runLoop = runLoop;
    if (v3_cpp_obj(runLoop)->register_timer(runLoop, reinterpret_cast<v3_timer_handler**>(timer), kTickIntervalMs)
        != V3_OK)
    {
        // fTimer is still null here, so stop() would not find these two references; they are given
        // back on the spot.
        v3_cpp_obj_unref(runLoop);
        timer->unref();
        return false;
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
    // Order matters: the tick is cleared before unregistering, so a late call finds nothing to
    // run, and the run loop is released only after its last use. If the host still holds a
    // reference, the timer survives the final unref in this silent state.
    timer->tick.store(nullptr);
    v3_cpp_obj(timer->runLoop)->unregister_timer(timer->runLoop, reinterpret_cast<v3_timer_handler**>(timer));
    v3_cpp_obj_unref(timer->runLoop);
    timer->runLoop = nullptr;
    timer->unref();
}

} // namespace quorvel::vst3
