// X errors of the editor's own requests kept to the editor. Xlib has one error handler for
// the whole process, and its default ends the process: a host that destroys the parent
// window before it closes the editor (the editor's window goes with it) would end at the
// editor's next request on that window. For the length of one call into the kit's editor a
// handler of ours takes the errors that arrive on the calling thread (the editor's own
// connection is read only there, inside such a call) and hands those of any other thread to
// the handler it replaced, the way toolkits trap errors around their own requests; the
// handler found before is back when the call returns. On Windows there is nothing to trap.
#pragma once

#include <cstdint>

namespace quorvel::kit {

// What the trapped calls of one editor met: whether an error named the editor's window or
// its parent (the window is gone: the editor must not draw or ask for sizes again). Other
// errors of its requests are dropped, as the kit never looks at them either.
struct EditorErrors
{
    uintptr_t window = 0;
    uintptr_t parent = 0;
    bool windowGone = false;
};

class EditorErrorTrap
{
public:
    explicit EditorErrorTrap(EditorErrors& errors) noexcept;
    ~EditorErrorTrap();

    EditorErrorTrap(const EditorErrorTrap&) = delete;
    EditorErrorTrap& operator=(const EditorErrorTrap&) = delete;

    // The trap of the call running on this thread, nullptr outside one.
    static EditorErrorTrap* current() noexcept;
    void record(uintptr_t resource) noexcept;

private:
    friend class HostCallFromEditor;
    EditorErrors& fErrors;
    EditorErrorTrap* fOuter;
    void* fReplaced;
};

// While the editor calls back into the host (a gesture, a value, a size request) the host's
// own handler is in place again: errors of the host's requests are the host's.
class HostCallFromEditor
{
public:
    HostCallFromEditor() noexcept;
    ~HostCallFromEditor();

    HostCallFromEditor(const HostCallFromEditor&) = delete;
    HostCallFromEditor& operator=(const HostCallFromEditor&) = delete;

private:
    EditorErrorTrap* fSuspended;
};

} // namespace quorvel::kit
