// Compiled into the kit's editor core's users (hestran-kit-editor holds kit/'s editor host).
#include "tools/screenshot/EditorCapture.hpp"

#include <chrono>
#include <thread>

namespace quorvel::capture {

EditorCapture::EditorCapture(const uint32_t width, const uint32_t height)
    : fHostWindow(width, height)
{
    // The parent's handle is valid here because fHostWindow is declared, and so built, before
    // fEditor.
    fEditor = std::make_unique<kit::EditorHost>(static_cast<kit::EditorClient&>(*this), fHostWindow.handle(), 1.0);
    fEditor->setVisible(true);
    // If the editor opened at another size, the parent is resized first and the editor is then
    // asked to match it.
    if (fEditor->size().width != width || fEditor->size().height != height)
    {
        fHostWindow.resize(width, height);
        fEditor->setSizeFromHost({width, height});
    }
    settle();
}

EditorCapture::~EditorCapture()
{
    // The editor goes first, while the parent window it was opened in still exists.
    fEditor.reset();
}

uint32_t EditorCapture::width() const { return fEditor->size().width; }
uint32_t EditorCapture::height() const { return fEditor->size().height; }

void EditorCapture::deliverParameter(const uint32_t index, const float value)
{
    fEditor->parameterChanged(index, value);
}

void EditorCapture::idle()
{
    fEditor->idle();
}

void EditorCapture::settle()
{
    // Twenty rounds with a 16 ms pause take at least 320 ms.
    for (int tick = 0; tick < 20; ++tick)
    {
        fHostWindow.sync();
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

std::vector<uint8_t> EditorCapture::readRgb()
{
    return fHostWindow.readRgb(fEditor->nativeWindow(), 0, 0, width(), height());
}

void EditorCapture::readPixel(const int x, const int y, uint8_t (&rgb)[3])
{
    // A 1 x 1 rectangle gives exactly three bytes or throws, so the indices below stay in range.
    const std::vector<uint8_t> pixel = fHostWindow.readRgb(fEditor->nativeWindow(), x, y, 1, 1);
    rgb[0] = pixel[0];
    rgb[1] = pixel[1];
    rgb[2] = pixel[2];
}

} // namespace quorvel::capture
