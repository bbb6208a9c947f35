// The editor opened in a window of its own through kit/'s editor host, as a host would
// open it, for pictures and measurements without a host. Edits from the editor go nowhere.
#pragma once

#include "kit/EditorHost.hpp"
#include "tools/screenshot/HostWindow.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel::capture {

class EditorCapture final : private kit::EditorClient
{
public:
    EditorCapture(uint32_t width, uint32_t height);
    ~EditorCapture();

    uint32_t width() const;
    uint32_t height() const;

    void deliverParameter(uint32_t index, float value);
    // One tick of the editor's idle, as a host's 16 ms timer runs it.
    void idle();
    // Ticks for a while, so that every pending event and draw is done.
    void settle();

    // The whole window, three bytes per pixel, row by row.
    std::vector<uint8_t> readRgb();
    // One pixel at a pixel position.
    void readPixel(int x, int y, uint8_t (&rgb)[3]);

private:
    void editorGesture(uint32_t, bool) override {}
    void editorValue(uint32_t, float) override {}
    void editorSizeRequest(uint32_t, uint32_t) override {}

    HostWindow fHostWindow;
    std::unique_ptr<kit::EditorHost> fEditor;
};

} // namespace quorvel::capture
