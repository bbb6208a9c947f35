/*
 * Plays the host for one plug-in editor view on X11 and lets a test drive that view by hand. The
 * static tables are COM-style method tables: the plug-in receives a pointer to a structure whose
 * first field points at its table, and the lambdas turn that pointer back into the structure. A
 * view reaches the run loop by querying the frame, registers its timers there, and they fire only
 * through tick(). Input and resize calls end in settle(), so their effects have had several ticks
 * to arrive before the test looks. Pixels come from a stored image, so grab() has to precede
 * pixel().
 */
#include "tests/vst3/ViewHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ostream>
#include <thread>

namespace quorvel::vst3test {

// The value counts only for kPerform, with a tolerance: 0.5 equals 0.5000004 but not 0.500002.
// Begin and end edits compare by kind and id alone.
bool HostEdit::operator==(const HostEdit& other) const noexcept
{
    return kind == other.kind && id == other.id && (kind != kPerform || std::fabs(normalised - other.normalised) < 1e-6);
}

std::ostream& operator<<(std::ostream& out, const HostEdit& edit)
{
    switch (edit.kind)
    {
    case HostEdit::kBegin: return out << "begin_edit(" << edit.id << ")";
    case HostEdit::kEnd: return out << "end_edit(" << edit.id << ")";
    case HostEdit::kPerform: return out << "perform_edit(" << edit.id << ", " << edit.normalised << ")";
    }
    // Reached only with a kind outside the enum; nothing is printed then.
    return out;
}

namespace {

// Serves as both ref and unref. The objects behind these tables belong to the test's own scope, so
// a plug-in's unref must never destroy them.
uint32_t countNothing(void*) { return 1; }

// Valid only while the table pointer is the first field of T and T has no virtual methods;
// otherwise the address handed out would not be the address of the object.
template <class T>
T* self(void* pointer)
{
    return reinterpret_cast<T*>(pointer);
}

bool sameId(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

} // namespace

const RecordingHandler::Table RecordingHandler::kTable = {
    {[](void*, const v3_tuid, void** object) -> v3_result {
         *object = nullptr;
         return V3_NO_INTERFACE;
     },
     countNothing, countNothing},
    {
        [](void* pointer, v3_param_id id) -> v3_result {
            self<RecordingHandler>(pointer)->edits.push_back(beginEdit(id));
            return V3_OK;
        },
        [](void* pointer, v3_param_id id, double normalised) -> v3_result {
            self<RecordingHandler>(pointer)->edits.push_back(performEdit(id, normalised));
            return V3_OK;
        },
        [](void* pointer, v3_param_id id) -> v3_result {
            self<RecordingHandler>(pointer)->edits.push_back(endEdit(id));
            return V3_OK;
        },
        [](void* pointer, int32_t flags) -> v3_result {
            // Kept apart from edits, so a restart request does not disturb a comparison of the
            // gesture sequence.
            self<RecordingHandler>(pointer)->restarts.push_back(flags);
            return V3_OK;
        },
    },
};

// The frame's and the run loop's methods get the address of their table pointer, which is
// the address of the structure holding it.
const v3_plugin_frame_cpp ViewHost::kFrameTable = {
    {
        [](void* pointer, const v3_tuid iid, void** object) -> v3_result {
            // The run loop is a separate structure with its own table, so the query returns a
            // different address, and later calls on it arrive with a RunLoop pointer rather than a
            // Frame.
            auto* frame = self<Frame>(pointer);
            if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_frame_iid))
                *object = frame;
            else if (sameId(iid, v3_run_loop_iid))
                *object = &frame->host->fRunLoop;
            else
            {
                *object = nullptr;
                return V3_NO_INTERFACE;
            }
            return V3_OK;
        },
        countNothing,
        countNothing,
    },
    {
        [](void* pointer, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
            ViewHost* host = self<Frame>(pointer)->host;
            host->resizeRequests.push_back(*rect);
            // As a host does: the parent follows, then the view hears its new size.
            host->fDisplay->resizeParent(static_cast<uint32_t>(rect->right - rect->left),
                                         static_cast<uint32_t>(rect->bottom - rect->top));
            // Runs inside the view's own resize_view call, so the view hears on_size before its
            // request returns, and its answer becomes the result of the request.
            return v3_cpp_obj(view)->on_size(view, rect);
        },
    },
};

const v3_run_loop_cpp ViewHost::kRunLoopTable = {
    {
        [](void*, const v3_tuid, void** object) -> v3_result {
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        countNothing,
        countNothing,
    },
    {
        [](void*, v3_event_handler**, int) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void*, v3_event_handler**) -> v3_result { return V3_NOT_IMPLEMENTED; },
        [](void* pointer, v3_timer_handler** handler, uint64_t ms) -> v3_result {
            ViewHost* host = self<RunLoop>(pointer)->host;
            // This reference keeps the handler alive while it is listed; unregistering or nothing
            // else here gives it back.
            v3_cpp_obj_ref(handler);
            host->fTimers.push_back(handler);
            // Only recorded, and overwritten by each registration; it schedules nothing.
            host->fTimerInterval = ms;
            return V3_OK;
        },
        [](void* pointer, v3_timer_handler** handler) -> v3_result {
            ViewHost* host = self<RunLoop>(pointer)->host;
            auto found = std::find(host->fTimers.begin(), host->fTimers.end(), handler);
            if (found == host->fTimers.end())
                return V3_INVALID_ARG;
            // Taken off the list before the unref, which may destroy the handler.
            host->fTimers.erase(found);
            v3_cpp_obj_unref(handler);
            return V3_OK;
        },
    },
};

ViewHost::ViewHost(v3_edit_controller** controller, float contentScale, bool settled)
{
    fView = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (fView == nullptr)
        return;
    // Done before get_size, so the parent window is made for the scaled size. A view without this
    // interface is opened all the same.
    if (contentScale > 0.0f)
    {
        if (auto** support = queryInterface<v3_plugin_view_content_scale>(fView, v3_plugin_view_content_scale_iid))
        {
            v3_cpp_obj(support)->set_content_scale_factor(support, contentScale);
            v3_cpp_obj_unref(support);
        }
    }
    // Set before attached(), so the view can already reach the run loop while it attaches.
    v3_cpp_obj(fView)->set_frame(fView, reinterpret_cast<v3_plugin_frame**>(&fFrame));
    v3_view_rect rect{};
    v3_cpp_obj(fView)->get_size(fView, &rect);
    fDisplay = std::make_unique<quorvel::test::XTestDisplay>(static_cast<uint32_t>(rect.right - rect.left),
                                                             static_cast<uint32_t>(rect.bottom - rect.top));
    fAttached = v3_cpp_obj(fView)->attached(fView, reinterpret_cast<void*>(fDisplay->parentWindow()),
                                            V3_VIEW_PLATFORM_TYPE_X11)
                == V3_OK;
    if (settled)
        settle();
}

ViewHost::~ViewHost()
{
    // The view must go before fDisplay, which is destroyed only after this body has run.
    remove();
    if (fView != nullptr)
        v3_cpp_obj_unref(fView);
}

// Safe to repeat: the flag makes a second call, or the destructor's, do nothing. The frame is
// withdrawn after removed(), so the view can still unregister timers through it.
void ViewHost::remove()
{
    if (fView != nullptr && fAttached)
    {
        v3_cpp_obj(fView)->removed(fView);
        v3_cpp_obj(fView)->set_frame(fView, nullptr);
        fAttached = false;
    }
}

// fAttached stays true, so a later remove() still calls removed() on the view.
void ViewHost::destroyParent()
{
    fDisplay->destroyParent();
}

void ViewHost::tick()
{
    // A copy: a timer may unregister while it runs.
    const std::vector<v3_timer_handler**> timers = fTimers;
    for (v3_timer_handler** timer : timers)
        v3_cpp_obj(timer)->on_timer(timer);
}

void ViewHost::settle()
{
    // A tick handles what the X server has sent so far; a repaint request comes back from
    // the server before it is drawn. So a few ticks, with round trips in between.
    for (int round = 0; round < 10; ++round)
    {
        fDisplay->sync();
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ViewHost::resize(uint32_t width, uint32_t height)
{
    v3_view_rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // The view may alter rect here; the parent and on_size then both use the adjusted size, not
    // the requested one.
    v3_cpp_obj(fView)->check_size_constraint(fView, &rect);
    fDisplay->resizeParent(static_cast<uint32_t>(rect.right), static_cast<uint32_t>(rect.bottom));
    v3_cpp_obj(fView)->on_size(fView, &rect);
    settle();
}

v3_view_rect ViewHost::size() const
{
    v3_view_rect rect{};
    v3_cpp_obj(fView)->get_size(fView, &rect);
    return rect;
}

void ViewHost::grab()
{
    const v3_view_rect rect = size();
    fImageWidth = static_cast<uint32_t>(rect.right - rect.left);
    fImageHeight = static_cast<uint32_t>(rect.bottom - rect.top);
    settle();
    fImage = fDisplay->grab(fDisplay->parentWindow(), fImageWidth, fImageHeight);
    // Up to 20 further reads, each compared exactly with the one before. If no two agree, the last
    // read is kept and no error is raised.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        settle();
        std::vector<Rgb> again = fDisplay->grab(fDisplay->parentWindow(), fImageWidth, fImageHeight);
        const bool same = std::equal(again.begin(), again.end(), fImage.begin(), fImage.end(), [](const Rgb& a, const Rgb& b) {
            return quorvel::test::colourDistance(a, b) == 0;
        });
        fImage = std::move(again);
        if (same)
            return;
    }
}

// Maps the 960 x 640 canvas to the grabbed image, which must not be empty. At 1440 pixels wide,
// 100.4 gives 150.6 and so column 150; 960 gives 1440, clamped to 1439.
Rgb ViewHost::pixel(float logicalX, float logicalY) const
{
    const auto toPixels = [](float logical, uint32_t pixels, float canvas) {
        return std::clamp(static_cast<int>(std::floor(logical * static_cast<float>(pixels) / canvas)), 0,
                          static_cast<int>(pixels) - 1);
    };
    const int x = toPixels(logicalX, fImageWidth, 960.0f);
    const int y = toPixels(logicalY, fImageHeight, 640.0f);
    return fImage[static_cast<size_t>(y) * fImageWidth + static_cast<size_t>(x)];
}

void ViewHost::pointerTo(float logicalX, float logicalY)
{
    const v3_view_rect rect = size();
    const float width = static_cast<float>(rect.right - rect.left);
    const float height = static_cast<float>(rect.bottom - rect.top);
    // Scales by the view's current size, not the grabbed one, and rounds to nearest: at 1440 wide,
    // 100.4 goes to 151.
    fDisplay->pointerTo(fDisplay->parentWindow(), static_cast<int>(std::lround(logicalX * width / 960.0f)),
                        static_cast<int>(std::lround(logicalY * height / 640.0f)));
    settle();
}

// Acts wherever the pointer stands, so pointerTo() comes first.
void ViewHost::press(unsigned button)
{
    fDisplay->button(button, true);
    settle();
}

void ViewHost::release(unsigned button)
{
    fDisplay->button(button, false);
    settle();
}

void ViewHost::click(unsigned button)
{
    // press() settles before the release is sent, so the editor gets ticks with the button held.
    press(button);
    release(button);
}

} // namespace quorvel::vst3test
