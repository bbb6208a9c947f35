#include "tests/support/XTestDisplay.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quorvel::test {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }
} // namespace

int colourDistance(const Rgb& a, const Rgb& b) noexcept
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

XTestDisplay::XTestDisplay(const uint32_t width, const uint32_t height)
    : fDisplay(XOpenDisplay(nullptr)), fParent(0)
{
    Display* const display = asDisplay(fDisplay);
    if (display == nullptr)
        throw std::runtime_error("cannot open the X display");
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server lacks the XTEST extension");
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapRaised(display, parent);
    XSync(display, False);
    fParent = parent;
}

XTestDisplay::~XTestDisplay()
{
    Display* const display = asDisplay(fDisplay);
    XDestroyWindow(display, static_cast<Window>(fParent));
    XCloseDisplay(display);
}

void XTestDisplay::resizeParent(const uint32_t width, const uint32_t height)
{
    XResizeWindow(asDisplay(fDisplay), static_cast<Window>(fParent), width, height);
    sync();
}

void XTestDisplay::sync()
{
    XSync(asDisplay(fDisplay), False);
}

std::vector<Rgb> XTestDisplay::grab(const uintptr_t window, const uint32_t width, const uint32_t height)
{
    XImage* const image = XGetImage(asDisplay(fDisplay), static_cast<Window>(window), 0, 0, width, height,
                                    AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("XGetImage failed");
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const unsigned long value = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            pixels.push_back({static_cast<int>((value & image->red_mask) >> 16),
                              static_cast<int>((value & image->green_mask) >> 8),
                              static_cast<int>(value & image->blue_mask)});
        }
    XDestroyImage(image);
    return pixels;
}

void XTestDisplay::pointerTo(const uintptr_t window, const int x, const int y)
{
    Display* const display = asDisplay(fDisplay);
    int screenX = 0;
    int screenY = 0;
    Window child = 0;
    XTranslateCoordinates(display, static_cast<Window>(window), DefaultRootWindow(display), x, y, &screenX,
                          &screenY, &child);
    XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
    sync();
}

void XTestDisplay::button(const unsigned number, const bool press)
{
    XTestFakeButtonEvent(asDisplay(fDisplay), number, press ? True : False, CurrentTime);
    sync();
}

} // namespace quorvel::test
