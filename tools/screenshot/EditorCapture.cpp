// Compiled under the format define of the kit's editor core (hestran-editor-kit), since it
// sees the kit's internal UIExporter.
#include "EditorCapture.hpp"

#include "DistrhoUIInternal.hpp"

#include <chrono>
#include <thread>

namespace quorvel::capture {

namespace {
void ignoreEdit(void*, uint32_t, bool) {}
void ignoreValue(void*, uint32_t, float) {}
void ignoreSize(void*, uint, uint) {}
} // namespace

EditorCapture::EditorCapture(const uint32_t width, const uint32_t height)
    : fHostWindow(width, height)
{
    fExporter = std::make_unique<DISTRHO::UIExporter>(this, fHostWindow.handle(), 48000.0, ignoreEdit, ignoreValue,
                                                      nullptr, nullptr, ignoreSize, nullptr, nullptr, nullptr, 1.0);
    fExporter->setWindowVisible(true);
    if (fExporter->getWidth() != width || fExporter->getHeight() != height)
    {
        fHostWindow.resize(width, height);
        fExporter->setWindowSizeFromHost(width, height);
    }
    settle();
}

EditorCapture::~EditorCapture()
{
    fExporter.reset();
}

uint32_t EditorCapture::width() const { return fExporter->getWidth(); }
uint32_t EditorCapture::height() const { return fExporter->getHeight(); }

void EditorCapture::deliverParameter(const uint32_t index, const float value)
{
    fExporter->parameterChanged(index, value);
}

void EditorCapture::idle()
{
    fExporter->plugin_idle();
}

void EditorCapture::settle()
{
    for (int tick = 0; tick < 20; ++tick)
    {
        fHostWindow.sync();
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

std::vector<uint8_t> EditorCapture::readRgb()
{
    return fHostWindow.readRgb(fExporter->getNativeWindowHandle(), 0, 0, width(), height());
}

void EditorCapture::readPixel(const int x, const int y, uint8_t (&rgb)[3])
{
    const std::vector<uint8_t> pixel = fHostWindow.readRgb(fExporter->getNativeWindowHandle(), x, y, 1, 1);
    rgb[0] = pixel[0];
    rgb[1] = pixel[1];
    rgb[2] = pixel[2];
}

} // namespace quorvel::capture
