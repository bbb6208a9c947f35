// The X11 side of showing the editor without a plug-in host: a connection to $DISPLAY, a
// parent window such as a host gives an editor, and pixel reads. Kept apart from the kit's
// headers, which bring a Window class of their own into the global namespace. The editor
// tests' X display builds on it.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::capture {

class HostWindow
{
public:
    // Throws std::runtime_error with a readable message when there is no display.
    HostWindow(uint32_t width, uint32_t height);
    ~HostWindow();

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    uintptr_t handle() const noexcept { return fWindow; }
    // The connection (an X11 Display*), for callers that send requests of their own.
    void* connection() const noexcept { return fDisplay; }
    void resize(uint32_t width, uint32_t height);
    // Takes the window away while the connection stays, as a host closes the window an
    // editor sits in; the window's children (the editor's window) go with it.
    void destroy();
    // A round trip: everything sent so far has reached the server.
    void sync();

    // Pixels of a rectangle of a window, three bytes (red, green, blue) each, row by row.
    std::vector<uint8_t> readRgb(uintptr_t window, int x, int y, uint32_t width, uint32_t height);

private:
    void* fDisplay;
    uintptr_t fWindow;
};

} // namespace quorvel::capture
