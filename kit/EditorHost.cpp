/*
 * Wraps one kit editor exporter for a binding. Host calls go down to the exporter; its gestures,
 * values and size requests come back through static callbacks, which recover the object from the
 * pointer given at construction and pass them to the client. The client is held by reference, so
 * it must outlive this object, destructor included.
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
    const std::lock_guard<std::mutex> lock(gEditorCreationMutex);
    fEditor = std::make_unique<DISTRHO::UIExporter>(this, parentWindow, sampleRate, editParameter, setParameter,
                                                    nullptr, nullptr, setSize, nullptr, nullptr, nullptr, scale);
    fParameterOffset = fEditor->getParameterOffset();
}

// fEditor is the last member, so it is destroyed first, while fClient and fParameterOffset can
// still serve a callback made as it closes. Defined here because unique_ptr needs the complete
// UIExporter type.
EditorHost::~EditorHost() = default;

EditorSize EditorHost::size() const noexcept
{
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
    fEditor->setWindowSizeFromHost(size.width, size.height);
}

void EditorHost::setVisible(bool visible)
{
    fEditor->setWindowVisible(visible);
}

void EditorHost::notifyScaleFactorChanged(double scale)
{
    fEditor->notifyScaleFactorChanged(scale);
}

void EditorHost::idle()
{
    fEditor->plugin_idle();
}

void EditorHost::parameterChanged(uint32_t index, float value)
{
    // Meters pass too: the bound is all 14 rows, not the 10 controls the callbacks below accept.
    if (index < kParamCount)
        fEditor->parameterChanged(index, value);
}

void EditorHost::programLoaded(uint32_t program)
{
    fEditor->programLoaded(program);
}

void EditorHost::editParameter(void* ptr, uint32_t id, bool started)
{
    auto* self = static_cast<EditorHost*>(ptr);
    // The first test keeps the unsigned subtraction from wrapping. With an offset of 4, id 13
    // becomes index 9, the bypass; id 14 becomes 10, a meter, and is dropped.
    if (id >= self->fParameterOffset && id - self->fParameterOffset < kControlCount)
        self->fClient.editorGesture(id - self->fParameterOffset, started);
}

void EditorHost::setParameter(void* ptr, uint32_t id, float value)
{
    auto* self = static_cast<EditorHost*>(ptr);
    if (id >= self->fParameterOffset && id - self->fParameterOffset < kControlCount)
        self->fClient.editorValue(id - self->fParameterOffset, value);
}

void EditorHost::setSize(void* ptr, unsigned width, unsigned height)
{
    if (width > 0 && height > 0)
        static_cast<EditorHost*>(ptr)->fClient.editorSizeRequest(width, height);
}

} // namespace quorvel::kit
