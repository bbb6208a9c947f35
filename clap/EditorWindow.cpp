#include "clap/EditorWindow.hpp"

#include "clap/HestranClap.hpp"
#include "ui/WindowSize.hpp"

#include <cstring>

namespace quorvel::clap {

namespace {

// 16 ms gives about 62 ticks a second.
constexpr uint32_t kTickIntervalMs = 16;

#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif

// The window's handles share a union, so the member read here is meaningful only once the window's
// api has been checked, as setParent does first.
uintptr_t nativeParent(const clap_window_t& window) noexcept
{
#ifdef _WIN32
    return reinterpret_cast<uintptr_t>(window.win32);
#else
    return static_cast<uintptr_t>(window.x11);
#endif
}

} // namespace

EditorWindow::~EditorWindow()
{
    // Harmless after a host's own destroy: the timer flag is already false by then. fPlugin must
    // still be alive here, since both the editor and the timer reach back to it.
    destroy();
}

bool EditorWindow::isApiSupported(const char* api, bool floating) noexcept
{
    // Embedded only: the kit's editor opens inside a parent window.
    return !floating && api != nullptr && std::strcmp(api, kWindowApi) == 0;
}

const char* EditorWindow::preferredApi() noexcept
{
    return kWindowApi;
}

// Opens nothing visible: the editor needs a parent and waits for setParent. A second create
// without a destroy returns false and leaves the first timer running.
bool EditorWindow::create(const char* api, bool floating) noexcept
{
    if (fCreated || !isApiSupported(api, floating))
        return false;
    // Without a tick the editor would neither draw nor hear of values.
    const clap_host_timer_support_t* timers = fPlugin.hostTimers();
    if (timers == nullptr || !timers->register_timer(fPlugin.host(), kTickIntervalMs, &fTimer))
        return false;
    // Set only after the host accepted the timer, so destroy never unregisters an id the host did
    // not give.
    fTimerRunning = true;
    fCreated = true;
    return true;
}

void EditorWindow::destroy() noexcept
{
    closeEditor();
    if (fTimerRunning)
    {
        if (const clap_host_timer_support_t* timers = fPlugin.hostTimers())
            timers->unregister_timer(fPlugin.host(), fTimer);
        fTimerRunning = false;
        fTimer = CLAP_INVALID_ID;
    }
    fCreated = false;
    // The size belongs to this opening and is forgotten; fHostScale is kept for the next one.
    fHostSize = {0, 0};
}

// reset() empties the pointer before it deletes the editor, so a size request made during deletion
// finds fEditor null and is dropped.
void EditorWindow::closeEditor() noexcept
{
    // Deleting the editor can still end a gesture through editorGesture.
    fEditor.reset();
}

// Works before setParent too: the stored factor is then passed to the editor's constructor.
bool EditorWindow::setScale(double scale) noexcept
{
    fHostScale = ui::usableScaleFactor(scale);
    // An open editor keeps its size and constraints; the host resizes it if it wants to.
    if (fEditor != nullptr)
        fEditor->notifyScaleFactorChanged(fHostScale);
    return true;
}

// The open editor's size comes first, then a size the host set earlier, then the default at the
// current scale.
bool EditorWindow::getSize(uint32_t& width, uint32_t& height) const noexcept
{
    if (!fCreated)
        return false;
    ui::ViewSize size;
    if (fEditor != nullptr)
    {
        const kit::EditorSize open = fEditor->size();
        size = {open.width, open.height};
    }
    else if (fHostSize.width > 0 && fHostSize.height > 0)
        size = fHostSize;
    else
    {
        // A scale of 0 means none was given and counts as 1.0. The casts below drop any fraction
        // of a pixel.
        const double scale = fHostScale > 0.0 ? fHostScale : 1.0;
        size = {static_cast<uint32_t>(ui::kDefaultWidth * scale), static_cast<uint32_t>(ui::kDefaultHeight * scale)};
    }
    width = size.width;
    height = size.height;
    return true;
}

ui::ViewSize EditorWindow::minimumSize() const noexcept
{
    if (fEditor != nullptr)
    {
        const kit::EditorSize minimum = fEditor->minimumSize();
        return {minimum.width, minimum.height};
    }
    const ui::PixelSize minimum = ui::minimumSizeFor(fHostScale > 0.0 ? fHostScale : 1.0);
    return {minimum.width, minimum.height};
}

bool EditorWindow::resizeHints(clap_gui_resize_hints_t& hints) const noexcept
{
    // CLAP's hints carry no limits: the proportion here is the one adjust_size keeps, and the
    // limits (ui::withinLimits) have it too, so a host that follows the hints lands on sizes
    // that adjust_size leaves as they are.
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    // With no editor open the proportion is announced as kept; adjustSize makes the same choice,
    // so both answers agree.
    hints.preserve_aspect_ratio = fEditor == nullptr || fEditor->keepsAspect();
    hints.aspect_ratio_width = 3;
    hints.aspect_ratio_height = 2;
    return true;
}

// Only rewrites the two numbers; neither the editor nor fHostSize changes until setSize.
bool EditorWindow::adjustSize(uint32_t& width, uint32_t& height) const noexcept
{
    const bool keepAspect = fEditor == nullptr || fEditor->keepsAspect();
    const ui::ViewSize size = ui::constrainedViewSize({width, height}, minimumSize(), keepAspect);
    width = size.width;
    height = size.height;
    return true;
}

bool EditorWindow::setSize(uint32_t width, uint32_t height) noexcept
{
    if (!fCreated || width == 0 || height == 0)
        return false;
    // A host may ignore the proportion (the canvas then stretches), never the limits.
    const ui::ViewSize size = ui::withinLimits({width, height}, minimumSize());
    if (fEditor == nullptr)
        fHostSize = size;
    else
        fEditor->setSizeFromHost({size.width, size.height});
    return size.width == width && size.height == height;
}

bool EditorWindow::setParent(const clap_window_t* window) noexcept
{
    if (!fCreated || fEditor != nullptr || window == nullptr || !isApiSupported(window->api, false))
        return false;
    const uintptr_t parent = nativeParent(*window);
    if (parent == 0)
        return false;
    uint32_t reportedWidth = 0;
    uint32_t reportedHeight = 0;
    getSize(reportedWidth, reportedHeight);
    fEditor = std::make_unique<kit::EditorHost>(*this, parent, fHostScale);

    const kit::EditorSize opened = fEditor->size();
    if (fHostSize.width > 0 && fHostSize.height > 0)
    {
        const ui::ViewSize size = ui::withinLimits(fHostSize, minimumSize());
        if (size.width != opened.width || size.height != opened.height)
            fEditor->setSizeFromHost({size.width, size.height});
    }
    else if (reportedWidth != opened.width || reportedHeight != opened.height)
    {
        // The kit chose another scale than the one get_size assumed: ask the host for the
        // editor's size.
        editorSizeRequest(opened.width, opened.height);
    }
    fDeliveries.open(fPlugin.editorLink(), fPlugin, *this);
    return true;
}

bool EditorWindow::show(bool visible) noexcept
{
    if (fEditor == nullptr)
        return false;
    fEditor->setVisible(visible);
    return true;
}

void EditorWindow::onTimer(clap_id timer) noexcept
{
    // Ticks between create and setParent, or for another timer's id, do nothing.
    if (!fTimerRunning || timer != fTimer || fEditor == nullptr)
        return;
    fEditor->idle();
    fDeliveries.tick(fPlugin.editorLink(), fPlugin, *this);
}

void EditorWindow::editorGesture(uint32_t index, bool started)
{
    fPlugin.editorGesture(index, started);
}

void EditorWindow::editorValue(uint32_t index, float value)
{
    fPlugin.editorValue(index, value);
}

// Called by the editor and by setParent. If the host refuses, the editor keeps its present size.
void EditorWindow::editorSizeRequest(uint32_t width, uint32_t height)
{
    const clap_host_gui_t* gui = fPlugin.hostGui();
    if (gui == nullptr || fEditor == nullptr)
        return;
    // A host that accepts need not call set_size: the editor takes the size itself.
    if (gui->request_resize(fPlugin.host(), width, height))
        fEditor->setSizeFromHost({width, height});
}

void EditorWindow::programLoaded(uint32_t program)
{
    if (fEditor != nullptr)
        fEditor->programLoaded(program);
}

void EditorWindow::parameterChanged(uint32_t index, float value)
{
    if (fEditor != nullptr)
        fEditor->parameterChanged(index, value);
}

} // namespace quorvel::clap
