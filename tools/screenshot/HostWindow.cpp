/*
 * Opens a connection to the X server with one plain window on it, and copies pixels back from
 * windows of that server. Each request goes through the one connection held as an untyped pointer,
 * and those that change the window are followed by a round trip, so callers find the server up to
 * date. The window can go before the connection does, and a zero window id marks that state.
 */
#include "tools/screenshot/HostWindow.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace quorvel::capture {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// Counts the zero bits below a channel mask: 0xff0000 gives 16. An empty mask gives 0, since
// without that test the loop would never end.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

HostWindow::HostWindow(const uint32_t width, const uint32_t height) : fDisplay(XOpenDisplay(nullptr)), fWindow(0)
{
    Display* const display = asDisplay(fDisplay);
    // Throwing here skips the destructor, which is right because there is no connection to close.
    if (display == nullptr)
        throw std::runtime_error("cannot open the X display; run under an X server, for example "
                                 "xvfb-run -a -s \"-screen 0 1600x1200x24\"");
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapRaised(display, window);
    // The window must exist on the server before its id is given out, as another connection may
    // use it at once.
    XSync(display, False);
    fWindow = window;
}

HostWindow::~HostWindow()
{
    // The window goes first, while its connection is still open; after an earlier destroy() this
    // call does nothing.
    destroy();
    XCloseDisplay(asDisplay(fDisplay));
}

void HostWindow::destroy()
{
    if (fWindow == 0)
        return;
    XDestroyWindow(asDisplay(fDisplay), static_cast<Window>(fWindow));
    XSync(asDisplay(fDisplay), False);
    fWindow = 0;
}

void HostWindow::resize(const uint32_t width, const uint32_t height)
{
    XResizeWindow(asDisplay(fDisplay), static_cast<Window>(fWindow), width, height);
    sync();
}

void HostWindow::sync()
{
    XSync(asDisplay(fDisplay), False);
}

std::vector<uint8_t> HostWindow::readRgb(const uintptr_t window, const int x, const int y, const uint32_t width,
                                         const uint32_t height)
{
    XImage* const image =
        XGetImage(asDisplay(fDisplay), static_cast<Window>(window), x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("cannot read the editor window's pixels");
    const int redShift = shiftOf(image->red_mask);
    const int greenShift = shiftOf(image->green_mask);
    const int blueShift = shiftOf(image->blue_mask);
    std::vector<uint8_t> rgb;
    // Widening before the multiplication keeps the product out of 32-bit arithmetic.
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
        {
            const unsigned long value = XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            // With a mask of 0xff0000, a pixel of 0x123456 gives 0x120000, shifted by 16 to 0x12.
            rgb.push_back(static_cast<uint8_t>((value & image->red_mask) >> redShift));
            rgb.push_back(static_cast<uint8_t>((value & image->green_mask) >> greenShift));
            rgb.push_back(static_cast<uint8_t>((value & image->blue_mask) >> blueShift));
        }
    XDestroyImage(image);
    return rgb;
}

} // namespace quorvel::capture
