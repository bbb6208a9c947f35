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
    // The parent window destroyed while the editor is still in it, as a host that closes its
    // window first; the editor's window goes with it.
    void destroyParent();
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

// A host's own X error handler for the whole process, as toolkits install one: it counts
// the errors that reach it instead of ending the process. Installed for its lifetime, the
// handler found before put back after; one at a time.
class HostErrorHandler
{
public:
    HostErrorHandler();
    ~HostErrorHandler();

    HostErrorHandler(const HostErrorHandler&) = delete;
    HostErrorHandler& operator=(const HostErrorHandler&) = delete;

    // The errors that reached it, and whether it is the process's handler right now.
    int errors() const noexcept;
    bool installed() const noexcept;

private:
    void* fPrevious;
};

} // namespace quorvel::test
