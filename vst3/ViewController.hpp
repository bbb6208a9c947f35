// What the editor view needs of the edit controller. The controller creates views and the
// view calls back into it: the view sees only this interface, so neither includes the other.
#pragma once

#include "kit/EditorLink.hpp"

#include <cstdint>

namespace quorvel::vst3 {

class ViewController : public kit::LinkValues
{
public:
    // A view keeps its controller alive while it exists.
    virtual uint32_t ref() noexcept = 0;
    virtual uint32_t unref() noexcept = 0;

    // On the editor's thread.
    virtual const kit::EditorLinkRecord& editorLink() const noexcept = 0;
    // The editor's gestures, with host parameter ids and the editor's plain values.
    virtual void beginEditFromEditor(uint32_t id) noexcept = 0;
    virtual void performEditFromEditor(uint32_t id, float plain) noexcept = 0;
    virtual void endEditFromEditor(uint32_t id) noexcept = 0;
    // From the view's tick, outside the host's own calls.
    virtual void sendPendingReread() noexcept = 0;
};

} // namespace quorvel::vst3
