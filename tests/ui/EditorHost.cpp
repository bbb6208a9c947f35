// Opens the editor through kit/'s editor host, as both bindings' views do; the kit's
// parameter offset is taken off there.
#include "tests/ui/EditorHost.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace quorvel::test {

// fDisplay is declared before fExporter, so the parent window exists when the editor opens in it
// and outlives it. The order of the steps matters: opening values go in before the first idle
// tick, and the opened size is noted before resize() can change it.
EditorHost::EditorHost(const uint32_t width, const uint32_t height, const double scaleFactor,
                       const std::vector<Delivery>& openingValues)
    : fDisplay(width, height)
{
    fExporter = std::make_unique<kit::EditorHost>(static_cast<kit::EditorClient&>(*this), fDisplay.parentWindow(),
                                                  scaleFactor);
    for (const Delivery& delivery : openingValues)
        fExporter->parameterChanged(delivery.index, delivery.value);
    fOpenedWidth = fExporter->size().width;
    fOpenedHeight = fExporter->size().height;
    fExporter->setVisible(true);
    if (fExporter->size().width != width || fExporter->size().height != height)
        resize(width, height);
    settle();
}

EditorHost::~EditorHost()
{
    // Closes the editor while the edits list and the parent window still exist, since the editor
    // holds a reference to this object and may call back as it goes.
    fExporter.reset();
}

void EditorHost::editorGesture(uint32_t index, bool started)
{
    edits.push_back({started ? EditKind::Begin : EditKind::End, index, 0.0f});
}

void EditorHost::editorValue(uint32_t index, float value)
{
    edits.push_back({EditKind::Value, index, value});
}

// Size requests from the editor are dropped; the parent window changes size only through resize().
void EditorHost::editorSizeRequest(uint32_t, uint32_t) {}

uintptr_t EditorHost::editorWindow() const
{
    // Needs an open editor, as do the size, delivery, grab and pointer position calls: after
    // closeEditor() fExporter is null.
    return fExporter->nativeWindow();
}

void EditorHost::deliverParameter(const uint32_t index, const float value)
{
    fExporter->parameterChanged(index, value);
}

void EditorHost::deliverProgram(const uint32_t index)
{
    fExporter->programLoaded(index);
}

void EditorHost::resize(const uint32_t width, const uint32_t height)
{
    // The parent is resized first, so the editor is not larger than its parent when the size
    // grows.
    fDisplay.resizeParent(width, height);
    fExporter->setSizeFromHost({width, height});
    settle();
}

uint32_t EditorHost::width() const { return fExporter->size().width; }
uint32_t EditorHost::height() const { return fExporter->size().height; }

void EditorHost::geometryConstraints(uint32_t& minimumWidth, uint32_t& minimumHeight, bool& keepAspectRatio) const
{
    const kit::EditorSize minimum = fExporter->minimumSize();
    minimumWidth = minimum.width;
    minimumHeight = minimum.height;
    keepAspectRatio = fExporter->keepsAspect();
}

void EditorHost::settle()
{
    // A tick handles what the X server has sent so far; a repaint request comes back from
    // the server before it is drawn. So a few ticks, with round trips in between.
    for (int tick = 0; tick < 10; ++tick)
    {
        fDisplay.sync();
        // press() and release() can still settle after closeEditor(); then only the round trips
        // and pauses remain.
        if (fExporter)
            fExporter->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void EditorHost::grab()
{
    // On a busy machine a draw may land a little later: read until two reads agree.
    fImageWidth = width();
    fImageHeight = height();
    settle();
    fImage = fDisplay.grab(editorWindow(), fImageWidth, fImageHeight);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        settle();
        std::vector<Rgb> again = fDisplay.grab(editorWindow(), fImageWidth, fImageHeight);
        // Images of different lengths compare as unequal. If no two reads in a row agree within
        // the 20 attempts, the newest one stays, with no error reported.
        const bool same = std::equal(again.begin(), again.end(), fImage.begin(), fImage.end(),
                                     [](const Rgb& a, const Rgb& b) { return colourDistance(a, b) == 0; });
        fImage = std::move(again);
        if (same)
            return;
    }
}

namespace {
// Scales a canvas position to the pixel that contains it: logical x 955 of 960 in a window 780
// wide gives 775.9, so column 775.
int toPixels(float logical, uint32_t pixels, float canvas)
{
    return static_cast<int>(std::floor(logical * static_cast<float>(pixels) / canvas));
}
} // namespace

Rgb EditorHost::pixel(const float logicalX, const float logicalY) const
{
    // The far edge is clamped into the image: x 960 at width 780 gives 780, held to 779. A grab()
    // must come first, since with an empty image there is no valid index.
    const int x = std::clamp(toPixels(logicalX, fImageWidth, 960.0f), 0, static_cast<int>(fImageWidth) - 1);
    const int y = std::clamp(toPixels(logicalY, fImageHeight, 640.0f), 0, static_cast<int>(fImageHeight) - 1);
    return fImage[static_cast<size_t>(y) * fImageWidth + static_cast<size_t>(x)];
}

std::vector<Rgb> EditorHost::region(const float left, const float top, const float right, const float bottom) const
{
    // Both corners are included. At 780x520, region(770, 143, 876, 155) covers columns 625 to 711
    // and rows 116 to 125, 870 pixels in row order. Nothing is clamped here, so the corners must
    // lie inside the canvas: right below 960, bottom below 640.
    std::vector<Rgb> pixels;
    for (int y = toPixels(top, fImageHeight, 640.0f); y <= toPixels(bottom, fImageHeight, 640.0f); ++y)
        for (int x = toPixels(left, fImageWidth, 960.0f); x <= toPixels(right, fImageWidth, 960.0f); ++x)
            pixels.push_back(fImage[static_cast<size_t>(y) * fImageWidth + static_cast<size_t>(x)]);
    return pixels;
}

void EditorHost::pointerTo(const float logicalX, const float logicalY)
{
    // Uses the editor's current size, not that of the last grab, and rounds to the nearest pixel:
    // (250, 291) at 780x520 becomes (203, 236).
    pointerToPixel(static_cast<int>(std::lround(logicalX * static_cast<float>(width()) / 960.0f)),
                   static_cast<int>(std::lround(logicalY * static_cast<float>(height()) / 640.0f)));
}

void EditorHost::pointerToPixel(const int x, const int y)
{
    fDisplay.pointerTo(editorWindow(), x, y);
    settle();
}

void EditorHost::press(const unsigned button)
{
    fDisplay.button(button, true);
    settle();
}

void EditorHost::release(const unsigned button)
{
    fDisplay.button(button, false);
    settle();
}

void EditorHost::click(const unsigned button)
{
    // press() settles before the release is sent, so the editor gets idle ticks with the button
    // down.
    press(button);
    release(button);
}

void EditorHost::closeEditor()
{
    // Calling this twice, or destroying the host afterwards, does nothing more, because the
    // pointer is already null.
    fExporter.reset();
}

} // namespace quorvel::test
