// A test host for the editor, doing what a plug-in host does: it gives the editor a parent
// X11 window, opens it there through kit/'s editor host, ticks the editor's idle, records
// every edit the editor sends, reads the window's pixels and sends real pointer events.
#pragma once

#include "kit/EditorHost.hpp"
#include "tests/support/XTestDisplay.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel::test {

enum class EditKind
{
    Begin,
    Value,
    End,
};

struct Edit
{
    EditKind kind;
    uint32_t param;
    float value;  // for Value only

    bool operator==(const Edit& other) const noexcept
    {
        return kind == other.kind && param == other.param && (kind != EditKind::Value || value == other.value);
    }
};

inline Edit begin(uint32_t param) { return {EditKind::Begin, param, 0.0f}; }
inline Edit value(uint32_t param, float v) { return {EditKind::Value, param, v}; }
inline Edit end(uint32_t param) { return {EditKind::End, param, 0.0f}; }

// X11 button numbers; the kit numbers the middle button 3 and the right button 2.
enum XButton : unsigned
{
    kLeftButton = 1,
    kMiddleButton = 2,
    kRightButton = 3,
    kWheelUp = 4,
    kWheelDown = 5,
};

class EditorHost final : private kit::EditorClient
{
public:
    // A parameter value that a host hands the editor as it opens.
    struct Delivery
    {
        uint32_t index;
        float value;
    };

    // A scale factor of 0 lets the kit choose one (DPF_SCALE_FACTOR, else the screen's).
    // openingValues reach the editor right after it is made, before its first idle tick, as
    // hosts deliver their current values.
    explicit EditorHost(uint32_t width = 780, uint32_t height = 520, double scaleFactor = 1.0,
                        const std::vector<Delivery>& openingValues = {});
    ~EditorHost();

    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // What the host's side of the link delivers to the editor.
    void deliverParameter(uint32_t index, float value);
    void deliverProgram(uint32_t index);

    // A host resize: the parent window and the editor inside it.
    void resize(uint32_t width, uint32_t height);
    uint32_t width() const;
    uint32_t height() const;
    // The size the kit opened the editor at, before the host's first resize.
    uint32_t openedWidth() const noexcept { return fOpenedWidth; }
    uint32_t openedHeight() const noexcept { return fOpenedHeight; }
    void geometryConstraints(uint32_t& minimumWidth, uint32_t& minimumHeight, bool& keepAspectRatio) const;

    // Runs the editor's idle ticks until pending events and draws are done.
    void settle();

    // Reads the window once; pixel() and region() then answer for logical canvas positions.
    void grab();
    Rgb pixel(float logicalX, float logicalY) const;
    std::vector<Rgb> region(float left, float top, float right, float bottom) const;

    // Real pointer events at logical canvas positions, rounded to whole pixels.
    void pointerTo(float logicalX, float logicalY);
    void pointerToPixel(int x, int y);
    void press(unsigned button);
    void release(unsigned button);
    void click(unsigned button);

    // Closes the editor as a host does; the recorded edits stay.
    void closeEditor();

    std::vector<Edit> edits;

private:
    void editorGesture(uint32_t index, bool started) override;
    void editorValue(uint32_t index, float value) override;
    void editorSizeRequest(uint32_t width, uint32_t height) override;
    uintptr_t editorWindow() const;

    XTestDisplay fDisplay;
    std::unique_ptr<kit::EditorHost> fExporter;
    uint32_t fOpenedWidth = 0;
    uint32_t fOpenedHeight = 0;
    std::vector<Rgb> fImage;
    uint32_t fImageWidth = 0;
    uint32_t fImageHeight = 0;
};

} // namespace quorvel::test
