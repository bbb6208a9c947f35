// The X11 side of an editor test host, free of the kit's headers (they bring a Window class
// of their own into the global namespace): the screenshot tool's parent window on the
// test's X server (a connection, the window, pixel reads), and real pointer events sent
// through the X test extension. Windows are passed as plain handles.
#pragma once

#include "tools/screenshot/HostWindow.hpp"

#include <cstdint>
#include <vector>

namespace quorvel::test {

struct Rgb
{
    int red;
    int green;
    int blue;
};

// Largest difference of one component.
int colourDistance(const Rgb& a, const Rgb& b) noexcept;

class XTestDisplay
{
public:
    // Opens $DISPLAY and a mapped parent window of that size at the screen's top left.
    XTestDisplay(uint32_t width, uint32_t height);
    ~XTestDisplay();

    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    uintptr_t parentWindow() const noexcept { return fWindow.handle(); }
    void resizeParent(uint32_t width, uint32_t height);
    // A round trip: everything sent so far has reached the server.
    void sync();

    // The window's pixels, row by row.
    std::vector<Rgb> grab(uintptr_t window, uint32_t width, uint32_t height);

    // Pointer events at a position inside a window; buttons are X11 numbers.
    void pointerTo(uintptr_t window, int x, int y);
    void button(unsigned number, bool press);

private:
    capture::HostWindow fWindow;
};

} // namespace quorvel::test
