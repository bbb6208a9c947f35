// A Windows host of the editor view for the test under wine: it loads the Windows module,
// creates the edit controller with a component handler that records every edit, and opens
// the view as a Windows host does, in a top-level window of its own made with
// CreateWindowEx, pumping that thread's messages (the view's timer ticks through them).
//
//   hestran-vst3-view-host.exe MODULE WORK_FOLDER CYCLES ALLOWED_KIB
//
// The first opening is for the Linux side of the test: once the editor has drawn for a
// while the host writes WORK_FOLDER/ready (the window's title and the view's size), writes
// every edit to WORK_FOLDER/edits as it arrives, sets the bypass when WORK_FOLDER/set-bypass
// appears (answering in WORK_FOLDER/bypass-set), and closes the view when WORK_FOLDER/close
// appears. Then it opens and closes the view CYCLES more times and fails when the process's
// handles or windows grow from one opening to the next, its memory by more than
// ALLOWED_KIB per opening, or an OpenGL context made for a view is not deleted when it
// closes (tests/support/windows/GlContextCount.hpp). It prints what it recorded and exits with 0 only when
// everything was released.
#include "tests/support/windows/GlContextCount.hpp"
#include "tests/support/windows/ViewHosting.hpp"
#include "tests/vst3/TestHost.hpp"

#include "travesty/view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvel::vst3test {
namespace {

constexpr v3_tuid kControllerClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x74, 0x72, 0x6C,
                                      0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};
constexpr const wchar_t* kWindowClass = L"HestranViewHostWindow";
constexpr const char* kWindowTitle = "Hestran view host";
constexpr uint32_t kBypassId = 12;
constexpr int32_t kCanvasWidth = 960;
constexpr int32_t kCanvasHeight = 640;
// How long the first opening waits for the Linux side to ask for its close.
constexpr DWORD kInteractiveLimitMs = 90000;

// Every edit as one line: "begin ID", "perform ID VALUE", "end ID", "restart FLAGS".
class RecordingHandler
{
    struct Table : v3_funknown
    {
        v3_component_handler handler;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

    static RecordingHandler* self(void* pointer) { return reinterpret_cast<RecordingHandler*>(pointer); }
    static uint32_t countNothing(void*) { return 1; }

public:
    v3_component_handler** host() noexcept { return reinterpret_cast<v3_component_handler**>(const_cast<Table**>(&fTable)); }

    void record(const std::string& line)
    {
        lines += line + "\n";
        test::writeWorkFile("edits", lines);
    }

    std::string lines;
};

const RecordingHandler::Table RecordingHandler::kTable = {
    {[](void*, const v3_tuid, void** object) -> v3_result {
         *object = nullptr;
         return V3_NO_INTERFACE;
     },
     countNothing, countNothing},
    {
        [](void* pointer, v3_param_id id) -> v3_result {
            self(pointer)->record("begin " + std::to_string(id));
            return V3_OK;
        },
        [](void* pointer, v3_param_id id, double normalised) -> v3_result {
            char value[32];
            std::snprintf(value, sizeof(value), "%.6f", normalised);
            self(pointer)->record("perform " + std::to_string(id) + " " + value);
            return V3_OK;
        },
        [](void* pointer, v3_param_id id) -> v3_result {
            self(pointer)->record("end " + std::to_string(id));
            return V3_OK;
        },
        [](void* pointer, int32_t flags) -> v3_result {
            self(pointer)->record("restart " + std::to_string(flags));
            return V3_OK;
        },
    },
};

// The frame answers the view's resize requests as a host does: the parent follows, then
// the view hears its new size.
struct Frame
{
    const v3_plugin_frame_cpp* table;
    HWND parent = nullptr;
    int resizeRequests = 0;
};

const v3_plugin_frame_cpp kFrameTable = {
    {
        [](void* pointer, const v3_tuid iid, void** object) -> v3_result {
            if (std::memcmp(iid, v3_funknown_iid, sizeof(v3_tuid)) == 0
                || std::memcmp(iid, v3_plugin_frame_iid, sizeof(v3_tuid)) == 0)
            {
                *object = pointer;
                return V3_OK;
            }
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        [](void*) -> uint32_t { return 1; },
        [](void*) -> uint32_t { return 1; },
    },
    {
        [](void* pointer, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
            auto* frame = static_cast<Frame*>(pointer);
            ++frame->resizeRequests;
            if (frame->parent != nullptr)
                test::resizeClientArea(frame->parent, static_cast<uint32_t>(rect->right - rect->left),
                                       static_cast<uint32_t>(rect->bottom - rect->top));
            return v3_cpp_obj(view)->on_size(view, rect);
        },
    },
};

// The thread's messages, through which the view's timer ticks.
template <class Until>
void pump(DWORD limitMs, Until until)
{
    test::pumpMessages(limitMs, 10, until, [] {});
}

// One opening of the view in a new parent window; false (with a message) when the view
// refuses something a Windows host does.
bool openAndClose(const test::ParentWindowClass& windows, v3_edit_controller** controller, bool interactive)
{
    v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (view == nullptr)
    {
        std::printf("create_view gave no view\n");
        return false;
    }
    bool ok = true;
    if (v3_cpp_obj(view)->is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_HWND) != V3_TRUE)
    {
        std::printf("the view does not take an HWND parent\n");
        ok = false;
    }
    Frame frame{&kFrameTable};
    v3_cpp_obj(view)->set_frame(view, reinterpret_cast<v3_plugin_frame**>(&frame));
    v3_view_rect rect{};
    v3_cpp_obj(view)->get_size(view, &rect);
    frame.parent = windows.create(static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top));
    if (frame.parent == nullptr)
        ok = false;
    else if (v3_cpp_obj(view)->attached(view, frame.parent, V3_VIEW_PLATFORM_TYPE_HWND) != V3_OK)
    {
        std::printf("attached() refused the HWND parent\n");
        ok = false;
    }
    else
    {
        // Time for the timer to tick and the editor to draw.
        pump(interactive ? 1000 : 300, [] { return false; });
        if (interactive)
        {
            // As a host resizes: the size checked with the view, the parent, then on_size. At
            // the canvas's own size a window pixel is a unit of the editor's layout.
            v3_view_rect wanted{0, 0, kCanvasWidth, kCanvasHeight};
            v3_cpp_obj(view)->check_size_constraint(view, &wanted);
            test::resizeClientArea(frame.parent, static_cast<uint32_t>(wanted.right - wanted.left),
                                   static_cast<uint32_t>(wanted.bottom - wanted.top));
            if (v3_cpp_obj(view)->on_size(view, &wanted) != V3_OK)
            {
                std::printf("on_size() refused %d x %d\n", wanted.right - wanted.left, wanted.bottom - wanted.top);
                ok = false;
            }
            pump(1000, [] { return false; });
            v3_view_rect opened{};
            v3_cpp_obj(view)->get_size(view, &opened);
            test::writeWorkFile("ready", std::string(windows.title()) + "\n" + std::to_string(opened.right - opened.left) + " "
                                   + std::to_string(opened.bottom - opened.top) + "\n");
            // The Linux side may ask for the bypass, as a host sets a value while the editor
            // is open: the editor hears of it only through the view's tick.
            const std::string close = test::workFile("close");
            const std::string bypassRequest = test::workFile("set-bypass");
            bool bypassSet = false;
            pump(kInteractiveLimitMs, [&] {
                if (!bypassSet && test::fileExists(bypassRequest))
                {
                    bypassSet = true;
                    const v3_result result = v3_cpp_obj(controller)->set_parameter_normalised(controller, kBypassId, 1.0);
                    test::writeWorkFile("bypass-set", result == V3_OK ? "ok\n" : "refused\n");
                }
                return test::fileExists(close);
            });
            if (!test::fileExists(close))
            {
                std::printf("no close request within %lu ms\n", static_cast<unsigned long>(kInteractiveLimitMs));
                ok = false;
            }
        }
        if (v3_cpp_obj(view)->removed(view) != V3_OK)
        {
            std::printf("removed() failed\n");
            ok = false;
        }
    }
    v3_cpp_obj(view)->set_frame(view, nullptr);
    const uint32_t remaining = v3_cpp_obj_unref(view);
    if (remaining != 0)
    {
        std::printf("the view kept %u references after the host released it\n", remaining);
        ok = false;
    }
    if (frame.parent != nullptr)
        DestroyWindow(frame.parent);
    // Whatever the closing posted.
    pump(50, [] { return false; });
    return ok;
}

int run(const char* modulePath, int cycles, size_t allowedBytes)
{
    const test::ParentWindowClass windows(kWindowClass, kWindowTitle);
    if (!windows.registered())
        return 1;

    Module module(modulePath);
    if (!module.loaded())
    {
        std::printf("%s\n", module.error().c_str());
        return 1;
    }
    HMODULE moduleHandle = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(module.symbol("GetPluginFactory")), &moduleHandle)
        || !test::countGlContextsOf(moduleHandle))
    {
        std::printf("the module imports no wglCreateContext, wglDeleteContext and wglGetProcAddress to count\n");
        return 1;
    }
    auto** controller = module.create<v3_edit_controller>(kControllerClass, v3_edit_controller_iid);
    if (controller == nullptr || v3_cpp_obj_initialize(controller, nullptr) != V3_OK)
    {
        std::printf("no edit controller\n");
        return 1;
    }
    RecordingHandler handler;
    v3_cpp_obj(controller)->set_component_handler(controller, handler.host());

    bool ok = openAndClose(windows, controller, true);
    std::printf("edits:\n%s", handler.lines.c_str());
    ok = ok && test::openingsGiveEverythingBack(cycles, allowedBytes, "view",
                                                [&] { return openAndClose(windows, controller, false); });
    // Every view is closed now.
    ok = test::everyGlContextDeleted(cycles + 1, "view") && ok;

    v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
    v3_cpp_obj_terminate(controller);
    const uint32_t remaining = v3_cpp_obj_unref(controller);
    if (remaining != 0)
    {
        std::printf("the controller kept %u references\n", remaining);
        ok = false;
    }
    std::printf("%s\n", ok ? "view host: done" : "view host: FAILED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace
} // namespace quorvel::vst3test

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: hestran-vst3-view-host.exe MODULE WORK_FOLDER CYCLES ALLOWED_KIB\n");
        return 2;
    }
    quorvel::test::setWorkFolder(argv[2]);
    return quorvel::vst3test::run(argv[1], std::atoi(argv[3]), static_cast<size_t>(std::atoi(argv[4])) * 1024);
}
