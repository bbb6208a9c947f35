/*
 * Wraps the kit's editor exporter and passes traffic both ways. Host calls that drive the editor
 * stop early once fErrors.windowGone is set, and otherwise run under a trap that may set that
 * flag. Callbacks from the kit reach the static functions with this object as ptr, suspend the
 * trap and go on to fClient. Once the window is gone, fLastSize stands in for the size the kit
 * would report.
 */
#include "kit/EditorHost.hpp"

#include "DistrhoUIInternal.hpp"
#include "plugin/ParamSpecs.hpp"

#include <mutex>

namespace quorvel::kit {

namespace {
// The kit hands a new editor its private data and bundle path through globals of its own.
std::mutex gEditorCreationMutex;
} // namespace

EditorHost::EditorHost(EditorClient& client, uintptr_t parentWindow, double scale, double sampleRate)
    : fClient(client)
{
    // Set before creation, so that an error raised while the editor opens can be matched to the
    // parent; the editor's own window is known only afterwards.
    fErrors.parent = parentWindow;
    {
        const std::lock_guard<std::mutex> lock(gEditorCreationMutex);
        const EditorErrorTrap trap(fErrors);
        fEditor = std::make_unique<DISTRHO::UIExporter>(this, parentWindow, sampleRate, editParameter,
                                                        setParameter, nullptr, nullptr, setSize, nullptr, nullptr,
                                                        nullptr, scale);
    }
    fParameterOffset = fEditor->getParameterOffset();
    fErrors.window = fEditor->getNativeWindowHandle();
    fLastSize = {fEditor->getWidth(), fEditor->getHeight()};
}

EditorHost::~EditorHost()
{
    // Closing a window that is gone raises errors of its own, until the connection closes.
    const EditorErrorTrap trap(fErrors);
    // Reset here rather than left to member destruction, which would run after the trap has ended.
    fEditor.reset();
}

EditorSize EditorHost::size() const noexcept
{
    if (fErrors.windowGone)
        return fLastSize;
    return {fEditor->getWidth(), fEditor->getHeight()};
}

EditorSize EditorHost::minimumSize() const noexcept
{
    uint width = 0;
    uint height = 0;
    bool keepAspect = false;
    fEditor->getGeometryConstraints(width, height, keepAspect);
    return {width, height};
}

bool EditorHost::keepsAspect() const noexcept
{
    uint width = 0;
    uint height = 0;
    bool keepAspect = false;
    fEditor->getGeometryConstraints(width, height, keepAspect);
    return keepAspect;
}

bool EditorHost::resizable() const noexcept
{
    return fEditor->isResizable();
}

uintptr_t EditorHost::nativeWindow() const noexcept
{
    return fEditor->getNativeWindowHandle();
}

void EditorHost::setSizeFromHost(EditorSize size)
{
    if (fErrors.windowGone)
    {
        // Only the record changes, so size() reports what the host last set.
        fLastSize = size;
        return;
    }
    const EditorErrorTrap trap(fErrors);
    fLastSize = size;
    fEditor->setWindowSizeFromHost(size.width, size.height);
}

void EditorHost::setVisible(bool visible)
{
    if (fErrors.windowGone)
        return;
    const EditorErrorTrap trap(fErrors);
    fEditor->setWindowVisible(visible);
}

void EditorHost::notifyScaleFactorChanged(double scale)
{
    if (fErrors.windowGone)
        return;
    const EditorErrorTrap trap(fErrors);
    fEditor->notifyScaleFactorChanged(scale);
}

void EditorHost::idle()
{
    if (fErrors.windowGone)
        return;
    const EditorErrorTrap trap(fErrors);
    // Taken before plugin_idle, during which the window may turn out to be gone: if the editor was
    // 800 by 600 on entry, size() then keeps returning 800 by 600 until the host sets another
    // size.
    fLastSize = size();
    fEditor->plugin_idle();
}

void EditorHost::parameterChanged(uint32_t index, float value)
{
    // The index is already 0-based and is passed on as it is; fParameterOffset applies only to ids
    // coming from the kit. The limit here is kParamCount, while the callbacks accept indices below
    // kControlCount.
    if (index >= kParamCount || fErrors.windowGone)
        return;
    const EditorErrorTrap trap(fErrors);
    fEditor->parameterChanged(index, value);
}

void EditorHost::programLoaded(uint32_t program)
{
    if (fErrors.windowGone)
        return;
    const EditorErrorTrap trap(fErrors);
    fEditor->programLoaded(program);
}

void EditorHost::editParameter(void* ptr, uint32_t id, bool started)
{
    auto* self = static_cast<EditorHost*>(ptr);
    const HostCallFromEditor hostCall;
    // The first test keeps the unsigned subtraction from wrapping. With an offset of 2, id 5
    // becomes index 3 (passed on if kControlCount is above 3) and id 1 is dropped.
    if (id >= self->fParameterOffset && id - self->fParameterOffset < kControlCount)
        self->fClient.editorGesture(id - self->fParameterOffset, started);
}

void EditorHost::setParameter(void* ptr, uint32_t id, float value)
{
    auto* self = static_cast<EditorHost*>(ptr);
    const HostCallFromEditor hostCall;
    if (id >= self->fParameterOffset && id - self->fParameterOffset < kControlCount)
        self->fClient.editorValue(id - self->fParameterOffset, value);
}

void EditorHost::setSize(void* ptr, unsigned width, unsigned height)
{
    auto* self = static_cast<EditorHost*>(ptr);
    // A window that is gone has no size to ask for: what the kit read from it is not one.
    if (width == 0 || height == 0 || self->fErrors.windowGone)
        return;
    const HostCallFromEditor hostCall;
    self->fClient.editorSizeRequest(width, height);
}

} // namespace quorvel::kit
