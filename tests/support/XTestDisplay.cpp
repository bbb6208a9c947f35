/*
 * Drives a parent window over its X connection: pixels are read through fWindow, while pointer
 * moves and button changes are injected with XTest and followed by a sync. A button event carries
 * no position, so pointerTo has to come before button. HostErrorHandler separately swaps the
 * process's Xlib error handler and counts in a global.
 */
#include "tests/support/XTestDisplay.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace quorvel::test {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// An Xlib error handler is a plain function with no user pointer, so the count cannot live in
// HostErrorHandler.
std::atomic<int> gHostErrors{0};

int countHostError(Display*, XErrorEvent*)
{
    ++gHostErrors;
    return 0;
}
} // namespace

int colourDistance(const Rgb& a, const Rgb& b) noexcept
{
    // (10, 20, 30) against (12, 15, 30) gives max(2, 5, 0) = 5.
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

XTestDisplay::XTestDisplay(const uint32_t width, const uint32_t height) : fWindow(width, height)
{
    int eventBase, errorBase, major, minor;
    // fWindow is already constructed here, so the throw still destroys it.
    if (!XTestQueryExtension(asDisplay(fWindow.connection()), &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server lacks the XTEST extension");
}

XTestDisplay::~XTestDisplay() = default;

void XTestDisplay::resizeParent(const uint32_t width, const uint32_t height)
{
    fWindow.resize(width, height);
}

void XTestDisplay::destroyParent()
{
    fWindow.destroy();
}

void XTestDisplay::sync()
{
    fWindow.sync();
}

std::vector<Rgb> XTestDisplay::grab(const uintptr_t window, const uint32_t width, const uint32_t height)
{
    const std::vector<uint8_t> rgb = fWindow.readRgb(window, 0, 0, width, height);
    std::vector<Rgb> pixels;
    pixels.reserve(rgb.size() / 3);
    // An incomplete triple at the end is dropped: 7 bytes give 2 pixels.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return pixels;
}

void XTestDisplay::pointerTo(const uintptr_t window, const int x, const int y)
{
    Display* const display = asDisplay(fWindow.connection());
    int screenX = 0;
    int screenY = 0;
    Window child = 0;
    // The fake motion takes root window coordinates, hence the translation; -1 below means the
    // screen the pointer is on.
    XTranslateCoordinates(display, static_cast<Window>(window), DefaultRootWindow(display), x, y, &screenX,
                          &screenY, &child);
    XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
    sync();
}

void XTestDisplay::button(const unsigned number, const bool press)
{
    XTestFakeButtonEvent(asDisplay(fWindow.connection()), number, press ? True : False, CurrentTime);
    sync();
}

HostErrorHandler::HostErrorHandler()
{
    // Reset before installing, so that no error counted by the new handler is wiped.
    gHostErrors = 0;
    fPrevious = reinterpret_cast<void*>(XSetErrorHandler(countHostError));
}

HostErrorHandler::~HostErrorHandler()
{
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(fPrevious));
}

int HostErrorHandler::errors() const noexcept
{
    return gHostErrors.load();
}

bool HostErrorHandler::installed() const noexcept
{
    // Xlib can only tell the current handler by replacing it.
    const XErrorHandler current = XSetErrorHandler(countHostError);
    // Undoes the probe, whichever handler it found.
    XSetErrorHandler(current);
    return current == countHostError;
}

} // namespace quorvel::test
