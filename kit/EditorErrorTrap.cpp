/*
 * Traps form a per-thread stack linked through fOuter, while Xlib's error handler is one per
 * process; trapError joins the two by looking up the calling thread's innermost trap for each
 * error. Traps and host calls must nest strictly, since each destructor puts back the state its
 * constructor found. On Windows the same classes do nothing.
 */
#include "kit/EditorErrorTrap.hpp"

#ifndef _WIN32
#include <X11/Xlib.h>

#include <atomic>
#endif

namespace quorvel::kit {

#ifdef _WIN32

EditorErrorTrap::EditorErrorTrap(EditorErrors& errors) noexcept : fErrors(errors), fOuter(nullptr), fReplaced(nullptr) {}
EditorErrorTrap::~EditorErrorTrap() = default;
EditorErrorTrap* EditorErrorTrap::current() noexcept { return nullptr; }
void EditorErrorTrap::record(uintptr_t) noexcept {}
HostCallFromEditor::HostCallFromEditor() noexcept : fSuspended(nullptr) {}
HostCallFromEditor::~HostCallFromEditor() = default;

#else

namespace {

thread_local EditorErrorTrap* tCurrentTrap = nullptr;
// The handler the outermost trap replaced, for errors that other threads read meanwhile.
std::atomic<XErrorHandler> gReplacedHandler{nullptr};

int trapError(Display* display, XErrorEvent* error)
{
    if (EditorErrorTrap* trap = EditorErrorTrap::current())
    {
        trap->record(static_cast<uintptr_t>(error->resourceid));
        return 0;
    }
    // No trap is active on this thread, so the error is forwarded; the comparison with trapError
    // rules out endless recursion.
    const XErrorHandler replaced = gReplacedHandler.load();
    return replaced != nullptr && replaced != trapError ? replaced(display, error) : 0;
}

XErrorHandler install(XErrorHandler handler) noexcept
{
    const XErrorHandler replaced = XSetErrorHandler(handler);
    // A nested install gets trapError back and must not store it: if the outer trap stored handler
    // H, H stays the forwarding target.
    if (handler == trapError && replaced != trapError)
        gReplacedHandler.store(replaced);
    return replaced;
}

} // namespace

EditorErrorTrap::EditorErrorTrap(EditorErrors& errors) noexcept
    : fErrors(errors), fOuter(tCurrentTrap), fReplaced(reinterpret_cast<void*>(install(trapError)))
{
    tCurrentTrap = this;
}

EditorErrorTrap::~EditorErrorTrap()
{
    tCurrentTrap = fOuter;
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(fReplaced));
}

EditorErrorTrap* EditorErrorTrap::current() noexcept
{
    return tCurrentTrap;
}

void EditorErrorTrap::record(uintptr_t resource) noexcept
{
    // Zero is excluded because fErrors.window is 0 until the editor exists, and would match an
    // error that names no resource.
    if (resource != 0 && (resource == fErrors.window || resource == fErrors.parent))
        fErrors.windowGone = true;
}

HostCallFromEditor::HostCallFromEditor() noexcept : fSuspended(tCurrentTrap)
{
    if (fSuspended == nullptr)
        return;
    tCurrentTrap = nullptr;
    // For a nested trap fReplaced is trapError, which then forwards to the stored handler because
    // tCurrentTrap is now null.
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(fSuspended->fReplaced));
}

HostCallFromEditor::~HostCallFromEditor()
{
    if (fSuspended == nullptr)
        return;
    install(trapError);
    tCurrentTrap = fSuspended;
}

#endif

} // namespace quorvel::kit
