#include "vst3/EditorView.hpp"

#include "kit/EditorLink.hpp"
#include "ui/ViewSize.hpp"
#include "vst3/ComSupport.hpp"
#include "vst3/HostParameters.hpp"
#include "vst3/ViewController.hpp"
#include "vst3/ViewPlatform.hpp"

#include "kit/EditorHost.hpp"
#include "ui/WindowSize.hpp"

#include <memory>

namespace quorvel::vst3 {

namespace {

// The controller is never told the sample rate; the editor does not use it.
constexpr double kEditorSampleRate = 48000.0;

class EditorView final : public kit::EditorSink, private kit::EditorClient
{
public:
    explicit EditorView(ViewController& controller);

    v3_result queryInterface(const v3_tuid iid, void** object) noexcept;
    uint32_t ref() noexcept { return fRefs.ref(); }
    uint32_t unref() noexcept
    {
        uint32_t remaining = 0;
        if (fRefs.unref(remaining))
            delete this;
        return remaining;
    }

    v3_result attached(void* parent, const char* platformType);
    v3_result removed();
    v3_result getSize(v3_view_rect* rect) const noexcept;
    v3_result onSize(v3_view_rect* rect);
    v3_result setFrame(v3_plugin_frame** frame) noexcept;
    v3_result canResize() const noexcept;
    v3_result checkSizeConstraint(v3_view_rect* rect) const noexcept;
    v3_result setContentScaleFactor(float factor);

    // kit::EditorSink: what the link delivers goes to the open editor.
    void programLoaded(uint32_t program) override { fEditor->programLoaded(program); }
    void parameterChanged(uint32_t index, float value) override { fEditor->parameterChanged(index, value); }

private:
    ~EditorView() override;

    static void tick(void* context);
    // kit::EditorClient: the editor's edits arrive as 0-based control indices.
    void editorGesture(uint32_t index, bool started) override;
    void editorValue(uint32_t index, float value) override;
    void editorSizeRequest(uint32_t width, uint32_t height) override;

    ui::ViewSize minimumSize() const noexcept;
    bool keepsAspect() const noexcept;
    void closeEditor();

    InterfaceSlot<EditorView, v3_plugin_view_cpp> fViewSlot;
    InterfaceSlot<EditorView, v3_plugin_view_content_scale_cpp> fScaleSlot;
    RefCount fRefs;

    ViewController& fController;
    v3_plugin_frame** fFrame = nullptr;
    // The host's content scale factor; 0 until the host gives one (the kit then chooses).
    double fHostScale = 0.0;
    // A size the host set before the editor existed.
    ui::ViewSize fHostSize = {0, 0};
    // A size the editor asked the host for, until the host answers with on_size.
    bool fResizingFromEditor = false;
    ui::ViewSize fEditorRequest = {0, 0};

    kit::EditorDeliveries fDeliveries;
    ViewTicker fTicker;
    // Deleting the editor can still close a gesture through editorGesture: everything that
    // callback reaches (the controller) outlives it.
    std::unique_ptr<kit::EditorHost> fEditor;
};

using ViewSlot = InterfaceSlot<EditorView, v3_plugin_view_cpp>;
using ScaleSlot = InterfaceSlot<EditorView, v3_plugin_view_content_scale_cpp>;

EditorView* view(void* self) noexcept { return ViewSlot::from(self); }

const v3_plugin_view_cpp kViewTable = {
    kUnknownOf<ViewSlot>,
    {
        .is_platform_type_supported = [](void*, const char* type) -> v3_result {
            return isSupportedPlatformType(type) ? V3_TRUE : V3_FALSE;
        },
        .attached = [](void* self, void* parent, const char* type) -> v3_result {
            return view(self)->attached(parent, type);
        },
        .removed = [](void* self) -> v3_result { return view(self)->removed(); },
        // The editor's own window receives the pointer and the keys.
        .on_wheel = [](void*, float) -> v3_result { return V3_FALSE; },
        .on_key_down = [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; },
        .on_key_up = [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_FALSE; },
        .get_size = [](void* self, v3_view_rect* rect) -> v3_result { return view(self)->getSize(rect); },
        .on_size = [](void* self, v3_view_rect* rect) -> v3_result { return view(self)->onSize(rect); },
        .on_focus = [](void*, v3_bool) -> v3_result { return V3_OK; },
        .set_frame = [](void* self, v3_plugin_frame** frame) -> v3_result {
            return view(self)->setFrame(frame);
        },
        .can_resize = [](void* self) -> v3_result { return view(self)->canResize(); },
        .check_size_constraint = [](void* self, v3_view_rect* rect) -> v3_result {
            return view(self)->checkSizeConstraint(rect);
        },
    },
};

const v3_plugin_view_content_scale_cpp kScaleTable = {
    kUnknownOf<ScaleSlot>,
    {
        .set_content_scale_factor = [](void* self, float factor) -> v3_result {
            return ScaleSlot::from(self)->setContentScaleFactor(factor);
        },
    },
};

ui::ViewSize sizeOf(const v3_view_rect& rect) noexcept
{
    return {static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top)};
}

void setSizeOf(v3_view_rect& rect, ui::ViewSize size) noexcept
{
    rect.right = rect.left + static_cast<int32_t>(size.width);
    rect.bottom = rect.top + static_cast<int32_t>(size.height);
}

EditorView::EditorView(ViewController& controller)
    : fViewSlot{&kViewTable, this}, fScaleSlot{&kScaleTable, this}, fController(controller)
{
    fController.ref();
}

EditorView::~EditorView()
{
    closeEditor();
    fController.unref();
}

v3_result EditorView::queryInterface(const v3_tuid iid, void** object) noexcept
{
    if (object == nullptr)
        return V3_INVALID_ARG;
    void* found = nullptr;
    if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_plugin_view_iid))
        found = &fViewSlot;
    else if (sameTuid(iid, v3_plugin_view_content_scale_iid))
        found = &fScaleSlot;
    *object = found;
    if (found == nullptr)
        return V3_NO_INTERFACE;
    ref();
    return V3_OK;
}

v3_result EditorView::attached(void* parent, const char* platformType)
{
    if (fEditor != nullptr || parent == nullptr)
        return V3_INVALID_ARG;
    if (!isSupportedPlatformType(platformType))
        return V3_FALSE;

    // Without a tick the editor would neither draw nor hear of values: no frame, no editor.
    // The tick does nothing until the editor exists.
    if (!fTicker.start(fFrame, tick, this))
        return V3_FALSE;
    // What the host was told before the editor existed.
    v3_view_rect reported{};
    getSize(&reported);
    const double scale = fHostScale > 0.0 ? ui::usableScaleFactor(fHostScale) : 0.0;
    // The host's parent (an X11 window id or an HWND) is the kit's native handle as it is.
    fEditor = std::make_unique<kit::EditorHost>(static_cast<kit::EditorClient&>(*this),
                                                reinterpret_cast<uintptr_t>(parent), scale, kEditorSampleRate);

    const ui::ViewSize opened = {fEditor->size().width, fEditor->size().height};
    if (fHostSize.width > 0 && fHostSize.height > 0)
    {
        const ui::ViewSize size = ui::withinLimits(fHostSize, minimumSize());
        if (size.width != opened.width || size.height != opened.height)
            fEditor->setSizeFromHost({size.width, size.height});
    }
    else if (sizeOf(reported).width != opened.width || sizeOf(reported).height != opened.height)
    {
        // The kit chose another scale than the one get_size assumed: ask the host for the
        // editor's size.
        editorSizeRequest(opened.width, opened.height);
    }
    fEditor->setVisible(true);
    fDeliveries.open(fController.editorLink(), fController, *this);
    return V3_OK;
}

v3_result EditorView::removed()
{
    if (fEditor == nullptr)
        return V3_INVALID_ARG;
    closeEditor();
    return V3_OK;
}

void EditorView::closeEditor()
{
    fTicker.stop();
    fEditor.reset();
    fResizingFromEditor = false;
}

void EditorView::tick(void* context)
{
    auto* self = static_cast<EditorView*>(context);
    if (self->fEditor == nullptr)
        return;
    self->fEditor->idle();
    self->fDeliveries.tick(self->fController.editorLink(), self->fController, *self);
    // Outside any call of the host's: the moment to ask it to read the values again.
    self->fController.sendPendingReread();
}

v3_result EditorView::getSize(v3_view_rect* rect) const noexcept
{
    if (rect == nullptr)
        return V3_INVALID_ARG;
    ui::ViewSize size;
    if (fResizingFromEditor)
        size = fEditorRequest;
    else if (fEditor != nullptr)
        size = {fEditor->size().width, fEditor->size().height};
    else if (fHostSize.width > 0 && fHostSize.height > 0)
        size = fHostSize;
    else
    {
        const double scale = fHostScale > 0.0 ? ui::usableScaleFactor(fHostScale) : 1.0;
        size = {static_cast<uint32_t>(ui::kDefaultWidth * scale), static_cast<uint32_t>(ui::kDefaultHeight * scale)};
    }
    rect->left = 0;
    rect->top = 0;
    setSizeOf(*rect, size);
    return V3_OK;
}

v3_result EditorView::onSize(v3_view_rect* rect)
{
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return V3_INVALID_ARG;
    fResizingFromEditor = false;
    // A host may ignore the proportion (the canvas then stretches), never the limits.
    const ui::ViewSize size = ui::withinLimits(sizeOf(*rect), minimumSize());
    if (fEditor == nullptr)
        fHostSize = size;
    else
        fEditor->setSizeFromHost({size.width, size.height});
    return V3_OK;
}

v3_result EditorView::setFrame(v3_plugin_frame** frame) noexcept
{
    fFrame = frame;
    return V3_OK;
}

v3_result EditorView::canResize() const noexcept
{
    return fEditor == nullptr || fEditor->resizable() ? V3_TRUE : V3_FALSE;
}

ui::ViewSize EditorView::minimumSize() const noexcept
{
    if (fEditor != nullptr)
        return {fEditor->minimumSize().width, fEditor->minimumSize().height};
    const ui::PixelSize minimum = ui::minimumSizeFor(fHostScale > 0.0 ? fHostScale : 1.0);
    return {minimum.width, minimum.height};
}

bool EditorView::keepsAspect() const noexcept
{
    return fEditor == nullptr || fEditor->keepsAspect();
}

v3_result EditorView::checkSizeConstraint(v3_view_rect* rect) const noexcept
{
    if (rect == nullptr)
        return V3_INVALID_ARG;
    ui::ViewSize asked = {0, 0};
    if (rect->right > rect->left)
        asked.width = static_cast<uint32_t>(rect->right - rect->left);
    if (rect->bottom > rect->top)
        asked.height = static_cast<uint32_t>(rect->bottom - rect->top);
    setSizeOf(*rect, ui::constrainedViewSize(asked, minimumSize(), keepsAspect()));
    return V3_TRUE;
}

v3_result EditorView::setContentScaleFactor(float factor)
{
    fHostScale = ui::usableScaleFactor(factor);
    // An open editor keeps its size and constraints; the host resizes it if it wants to.
    if (fEditor != nullptr)
        fEditor->notifyScaleFactorChanged(fHostScale);
    return V3_OK;
}

void EditorView::editorGesture(uint32_t index, bool started)
{
    if (started)
        fController.beginEditFromEditor(hostIdOf(index));
    else
        fController.endEditFromEditor(hostIdOf(index));
}

void EditorView::editorValue(uint32_t index, float value)
{
    fController.performEditFromEditor(hostIdOf(index), value);
}

void EditorView::editorSizeRequest(uint32_t width, uint32_t height)
{
    if (fFrame == nullptr || width == 0 || height == 0)
        return;
    fResizingFromEditor = true;
    fEditorRequest = {width, height};
    v3_view_rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    v3_cpp_obj(fFrame)->resize_view(fFrame, reinterpret_cast<v3_plugin_view**>(&fViewSlot), &rect);
}

} // namespace

v3_plugin_view** createEditorView(ViewController& controller)
{
    auto* object = new EditorView(controller);
    void* view = nullptr;
    object->queryInterface(v3_plugin_view_iid, &view);
    object->unref();
    return static_cast<v3_plugin_view**>(view);
}

} // namespace quorvel::vst3
