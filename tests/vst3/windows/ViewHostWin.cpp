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
// closes (GlContextCount.hpp). It prints what it recorded and exits with 0 only when
// everything was released.
#include "tests/vst3/TestHost.hpp"
#include "tests/vst3/windows/GlContextCount.hpp"

#include "travesty/view.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

std::string gWorkFolder;

std::string workFile(const char* name)
{
    return gWorkFolder + "\\" + name;
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Written under another name first, so the reader never sees half a file.
void writeFile(const char* name, const std::string& text)
{
    const std::string path = workFile(name);
    const std::string partial = path + ".partial";
    if (FILE* file = std::fopen(partial.c_str(), "wb"))
    {
        std::fputs(text.c_str(), file);
        std::fclose(file);
        MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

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
        writeFile("edits", lines);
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

// The top-level window a host puts the editor in, with a client area of the view's size.
HWND createParent(const v3_view_rect& rect)
{
    RECT outer = {0, 0, rect.right - rect.left, rect.bottom - rect.top};
    // Wine hands a framed or an active top-level window to the window manager, and when it
    // goes waits 2 s for one that Xvfb does not have: a popup that is never activated
    // (pointer events still reach the editor inside it).
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_NOACTIVATE);
    const std::wstring title(kWindowTitle, kWindowTitle + std::strlen(kWindowTitle));  // ASCII
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE, kWindowClass, title.c_str(), style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

void resizeClientArea(HWND window, int32_t width, int32_t height)
{
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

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
                resizeClientArea(frame->parent, rect->right - rect->left, rect->bottom - rect->top);
            return v3_cpp_obj(view)->on_size(view, rect);
        },
    },
};

// Dispatches the thread's messages until the time is up or the condition holds.
template <class Until>
void pumpMessages(DWORD limitMs, Until until)
{
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (GetTickCount64() < end && !until())
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

struct Usage
{
    DWORD handles = 0;
    DWORD windows = 0;
    size_t committedBytes = 0;
};

BOOL CALLBACK countDescendant(HWND, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    return TRUE;
}

// A top-level window of the thread and all windows below it.
BOOL CALLBACK countWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, countDescendant, count);
    return TRUE;
}

// What the process holds. Wine counts the committed memory, but its GetProcessHandleCount
// and GetGuiResources count nothing (0), so the windows are counted by enumeration: the
// thread's own and their children (the editor's window among them while it is open).
Usage processUsage()
{
    Usage usage;
    HANDLE process = GetCurrentProcess();
    GetProcessHandleCount(process, &usage.handles);
    EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&usage.windows));
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (K32GetProcessMemoryInfo(process, &memory, sizeof(memory)))
        usage.committedBytes = memory.PagefileUsage;
    return usage;
}

void printUsage(const char* when, const Usage& usage)
{
    std::printf("%s: %lu handles, %lu windows, %zu KiB committed\n", when, static_cast<unsigned long>(usage.handles),
                static_cast<unsigned long>(usage.windows), usage.committedBytes / 1024);
}

// One opening of the view in a new parent window; false (with a message) when the view
// refuses something a Windows host does.
bool openAndClose(v3_edit_controller** controller, bool interactive)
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
    frame.parent = createParent(rect);
    if (frame.parent == nullptr)
    {
        std::printf("CreateWindowExW failed with error %lu\n", static_cast<unsigned long>(GetLastError()));
        ok = false;
    }
    else if (v3_cpp_obj(view)->attached(view, frame.parent, V3_VIEW_PLATFORM_TYPE_HWND) != V3_OK)
    {
        std::printf("attached() refused the HWND parent\n");
        ok = false;
    }
    else
    {
        // Time for the timer to tick and the editor to draw.
        pumpMessages(interactive ? 1000 : 300, [] { return false; });
        if (interactive)
        {
            // As a host resizes: the size checked with the view, the parent, then on_size. At
            // the canvas's own size a window pixel is a unit of the editor's layout.
            v3_view_rect wanted{0, 0, kCanvasWidth, kCanvasHeight};
            v3_cpp_obj(view)->check_size_constraint(view, &wanted);
            resizeClientArea(frame.parent, wanted.right - wanted.left, wanted.bottom - wanted.top);
            if (v3_cpp_obj(view)->on_size(view, &wanted) != V3_OK)
            {
                std::printf("on_size() refused %d x %d\n", wanted.right - wanted.left, wanted.bottom - wanted.top);
                ok = false;
            }
            pumpMessages(1000, [] { return false; });
            v3_view_rect opened{};
            v3_cpp_obj(view)->get_size(view, &opened);
            writeFile("ready", std::string(kWindowTitle) + "\n" + std::to_string(opened.right - opened.left) + " "
                                   + std::to_string(opened.bottom - opened.top) + "\n");
            // The Linux side may ask for the bypass, as a host sets a value while the editor
            // is open: the editor hears of it only through the view's tick.
            const std::string close = workFile("close");
            const std::string bypassRequest = workFile("set-bypass");
            bool bypassSet = false;
            pumpMessages(kInteractiveLimitMs, [&] {
                if (!bypassSet && fileExists(bypassRequest))
                {
                    bypassSet = true;
                    const v3_result result = v3_cpp_obj(controller)->set_parameter_normalised(controller, kBypassId, 1.0);
                    writeFile("bypass-set", result == V3_OK ? "ok\n" : "refused\n");
                }
                return fileExists(close);
            });
            if (!fileExists(close))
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
    pumpMessages(50, [] { return false; });
    return ok;
}

int run(const char* modulePath, int cycles, size_t allowedBytes)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0)
    {
        std::printf("RegisterClassExW failed with error %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }

    Module module(modulePath);
    if (!module.loaded())
    {
        std::printf("%s\n", module.error().c_str());
        return 1;
    }
    HMODULE moduleHandle = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(module.symbol("GetPluginFactory")), &moduleHandle)
        || !countGlContextsOf(moduleHandle))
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

    bool ok = openAndClose(controller, true);
    std::printf("edits:\n%s", handler.lines.c_str());

    // The first openings load what stays loaded (the OpenGL driver, fonts): growth is
    // counted from the second extra closing on.
    Usage first{};
    Usage last{};
    for (int cycle = 0; cycle < cycles && ok; ++cycle)
    {
        ok = openAndClose(controller, false);
        last = processUsage();
        printUsage(("after extra closing " + std::to_string(cycle + 1)).c_str(), last);
        if (cycle == 1)
            first = last;
    }
    if (ok && cycles >= 3)
    {
        const size_t openings = static_cast<size_t>(cycles - 2);
        const size_t growth = last.committedBytes > first.committedBytes ? last.committedBytes - first.committedBytes : 0;
        std::printf("committed memory grows by %zu KiB per opening\n", growth / openings / 1024);
        // A window left behind shows at once; a lost handle as one more per opening.
        if (last.windows != 0 || last.handles > first.handles + openings / 2)
        {
            std::printf("windows or handles are left behind when the view closes\n");
            ok = false;
        }
        if (growth > openings * allowedBytes)
        {
            std::printf("memory grows by more than %zu KiB per opening\n", allowedBytes / 1024);
            ok = false;
        }
    }
    // Every view is closed now: each OpenGL context made for one is deleted.
    const GlContextCount contexts = glContextCount();
    std::printf("OpenGL contexts over %d openings: %ld made, %ld deleted (wglCreateContextAttribsARB asked for %ld "
                "times, offered %ld)\n",
                cycles + 1, contexts.made, contexts.deleted, contexts.attribsAsked, contexts.attribsOffered);
    if (contexts.made == 0 || contexts.made != contexts.deleted)
    {
        std::printf("the closed views left %ld OpenGL contexts undeleted\n", contexts.made - contexts.deleted);
        ok = false;
    }

    v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
    v3_cpp_obj_terminate(controller);
    const uint32_t remaining = v3_cpp_obj_unref(controller);
    if (remaining != 0)
    {
        std::printf("the controller kept %u references\n", remaining);
        ok = false;
    }
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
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
    quorvel::vst3test::gWorkFolder = argv[2];
    return quorvel::vst3test::run(argv[1], std::atoi(argv[3]), static_cast<size_t>(std::atoi(argv[4])) * 1024);
}
