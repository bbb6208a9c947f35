// A Windows host of the CLAP editor for the test under wine: it loads the Windows .clap,
// creates the plug-in with our test host (timer support, params, gui), and embeds the editor
// as a Windows host does, in a top-level window of its own made with CreateWindowEx, pumping
// that thread's messages and firing the plug-in's timers every 16 ms from that loop. When the
// plug-in asks for a flush, the loop calls the params flush and records what comes back.
//
//   hestran-clap-view-host.exe CLAP_FILE WORK_FOLDER CYCLES ALLOWED_KIB
//
// It speaks the file protocol of the VST3 view host, so that the same Linux driver
// (tests/vst3/windows/WineViewDriver.cpp) runs both: WORK_FOLDER/ready (the window's title and
// the editor's size), WORK_FOLDER/edits with one line per event in that host's notation
// ("begin ID", "perform ID VALUE", "end ID", where ID is the parameter index plus 3 and VALUE
// the value normalised to the parameter's range), WORK_FOLDER/set-bypass answered in
// WORK_FOLDER/bypass-set, and WORK_FOLDER/close. Then it opens and closes the editor CYCLES
// more times and fails when windows or handles are left behind, memory grows by more than
// ALLOWED_KIB per opening, or an OpenGL context made for an editor is not deleted.
#include "tests/clap/ClapTestHost.hpp"
#include "tests/vst3/windows/GlContextCount.hpp"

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

namespace quorvel::claptest {
namespace {

using vst3test::countGlContextsOf;
using vst3test::glContextCount;
using vst3test::GlContextCount;

constexpr const wchar_t* kWindowClass = L"HestranClapViewHostWindow";
constexpr const char* kWindowTitle = "Hestran CLAP view host";
constexpr clap_id kBypass = 9;
constexpr uint32_t kCanvasWidth = 960;
constexpr uint32_t kCanvasHeight = 640;
constexpr DWORD kInteractiveLimitMs = 90000;
constexpr ULONGLONG kTickMs = 16;

// The ranges of the ten controls, for the driver's normalised notation.
constexpr double kMinimum[10] = {-18, 0, 0, 0, 0, 0, 0, 0, -24, 0};
constexpr double kMaximum[10] = {18, 100, 100, 100, 100, 100, 100, 100, 6, 1};

std::string gWorkFolder;

std::string workFile(const char* name)
{
    return gWorkFolder + "\\" + name;
}

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

HWND createParent(uint32_t width, uint32_t height)
{
    RECT outer = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // As in the VST3 view host: a popup that is never activated, so that wine waits for no
    // window manager under Xvfb.
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_NOACTIVATE);
    const std::wstring title(kWindowTitle, kWindowTitle + std::strlen(kWindowTitle));
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE, kWindowClass, title.c_str(), style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

void resizeClientArea(HWND window, uint32_t width, uint32_t height)
{
    RECT outer = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The host's main loop for one plug-in: messages, the plug-in's timers, and flushes.
class HostLoop
{
public:
    HostLoop(TestHost& host, PluginInstance& instance) : fHost(host), fInstance(instance) {}

    template <class Until>
    void pump(DWORD limitMs, Until until)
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
            const ULONGLONG now = GetTickCount64();
            if (now >= fNextTick)
            {
                fNextTick = now + kTickMs;
                fHost.tickTimers(fInstance.plugin());
            }
            const int flushes = fHost.callCount("params.request_flush");
            if (flushes != fFlushes)
            {
                fFlushes = flushes;
                flush(nullptr);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }

    void flush(const InputEvents* events)
    {
        OutputEvents output;
        fInstance.flush(events, &output);
        for (const OutputEvents::Recorded& event : output.recorded())
        {
            if (event.id >= 10)
                continue;
            const std::string id = std::to_string(event.id + 3);
            if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
                record("begin " + id);
            else if (event.type == CLAP_EVENT_PARAM_GESTURE_END)
                record("end " + id);
            else if (event.type == CLAP_EVENT_PARAM_VALUE)
            {
                char value[32];
                const double normalised =
                    (event.value - kMinimum[event.id]) / (kMaximum[event.id] - kMinimum[event.id]);
                std::snprintf(value, sizeof(value), "%.6f", normalised);
                record("perform " + id + " " + value);
            }
        }
    }

    const std::string& lines() const noexcept { return fLines; }

private:
    void record(const std::string& line)
    {
        fLines += line + "\n";
        writeFile("edits", fLines);
    }

    TestHost& fHost;
    PluginInstance& fInstance;
    ULONGLONG fNextTick = 0;
    int fFlushes = 0;
    std::string fLines;
};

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

BOOL CALLBACK countWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, countDescendant, count);
    return TRUE;
}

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

bool openAndClose(PluginInstance& instance, HostLoop& loop, bool interactive)
{
    const clap_plugin_t* plugin = instance.plugin();
    const clap_plugin_gui_t* gui = instance.gui();
    if (gui == nullptr || !gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false))
    {
        std::printf("the plug-in offers no embedded Win32 editor\n");
        return false;
    }
    if (!gui->create(plugin, CLAP_WINDOW_API_WIN32, false))
    {
        std::printf("gui create failed\n");
        return false;
    }
    bool ok = true;
    uint32_t width = 0, height = 0;
    gui->get_size(plugin, &width, &height);
    HWND parent = createParent(width, height);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    if (parent == nullptr)
    {
        std::printf("CreateWindowExW failed with error %lu\n", static_cast<unsigned long>(GetLastError()));
        ok = false;
    }
    else if (!gui->set_parent(plugin, &window) || !gui->show(plugin))
    {
        std::printf("set_parent or show refused the HWND parent\n");
        ok = false;
    }
    else
    {
        loop.pump(interactive ? 1000 : 300, [] { return false; });
        if (interactive)
        {
            // At the canvas's own size a window pixel is a unit of the editor's layout.
            uint32_t wantedWidth = kCanvasWidth, wantedHeight = kCanvasHeight;
            gui->adjust_size(plugin, &wantedWidth, &wantedHeight);
            resizeClientArea(parent, wantedWidth, wantedHeight);
            if (!gui->set_size(plugin, wantedWidth, wantedHeight))
            {
                std::printf("set_size refused %u x %u\n", wantedWidth, wantedHeight);
                ok = false;
            }
            loop.pump(1000, [] { return false; });
            gui->get_size(plugin, &width, &height);
            writeFile("ready", std::string(kWindowTitle) + "\n" + std::to_string(width) + " "
                                   + std::to_string(height) + "\n");
            const std::string close = workFile("close");
            const std::string bypassRequest = workFile("set-bypass");
            bool bypassSet = false;
            loop.pump(kInteractiveLimitMs, [&] {
                if (!bypassSet && fileExists(bypassRequest))
                {
                    bypassSet = true;
                    InputEvents events;
                    events.addValue(kBypass, 0, 1.0);
                    loop.flush(&events);
                    writeFile("bypass-set", instance.value(kBypass) == 1.0 ? "ok\n" : "refused\n");
                }
                return fileExists(close);
            });
            if (!fileExists(close))
            {
                std::printf("no close request within %lu ms\n", static_cast<unsigned long>(kInteractiveLimitMs));
                ok = false;
            }
        }
    }
    gui->destroy(plugin);
    if (parent != nullptr)
        DestroyWindow(parent);
    loop.pump(50, [] { return false; });
    return ok;
}

int run(const char* clapPath, int cycles, size_t allowedBytes)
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
    const ClapModule& module = builtModule();
    if (!module.loaded())
    {
        std::printf("%s: %s\n", clapPath, module.error().c_str());
        return 1;
    }
    HMODULE moduleHandle = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(module.entry()), &moduleHandle)
        || !countGlContextsOf(moduleHandle))
    {
        std::printf("the plug-in imports no wglCreateContext, wglDeleteContext and wglGetProcAddress to count\n");
        return 1;
    }
    bool ok = true;
    {
        TestHost host;
        PluginInstance instance(host);
        if (!instance.initialised())
        {
            std::printf("no plug-in instance\n");
            return 1;
        }
        HostLoop loop(host, instance);
        ok = openAndClose(instance, loop, true);
        std::printf("edits:\n%s", loop.lines().c_str());

        Usage first{};
        Usage last{};
        for (int cycle = 0; cycle < cycles && ok; ++cycle)
        {
            ok = openAndClose(instance, loop, false);
            last = processUsage();
            std::printf("after extra closing %d: %lu handles, %lu windows, %zu KiB committed\n", cycle + 1,
                        static_cast<unsigned long>(last.handles), static_cast<unsigned long>(last.windows),
                        last.committedBytes / 1024);
            if (cycle == 1)
                first = last;
        }
        if (ok && cycles >= 3)
        {
            const size_t openings = static_cast<size_t>(cycles - 2);
            const size_t growth =
                last.committedBytes > first.committedBytes ? last.committedBytes - first.committedBytes : 0;
            std::printf("committed memory grows by %zu KiB per opening\n", growth / openings / 1024);
            if (last.windows != 0 || last.handles > first.handles + openings / 2)
            {
                std::printf("windows or handles are left behind when the editor closes\n");
                ok = false;
            }
            if (growth > openings * allowedBytes)
            {
                std::printf("memory grows by more than %zu KiB per opening\n", allowedBytes / 1024);
                ok = false;
            }
        }
        const std::vector<std::string> violations = host.threadViolations();
        for (const std::string& violation : violations)
            std::printf("thread rule broken: %s\n", violation.c_str());
        ok = ok && violations.empty();
    }
    const GlContextCount contexts = glContextCount();
    std::printf("OpenGL contexts over %d openings: %ld made, %ld deleted\n", cycles + 1, contexts.made,
                contexts.deleted);
    if (contexts.made == 0 || contexts.made != contexts.deleted)
    {
        std::printf("the closed editors left %ld OpenGL contexts undeleted\n", contexts.made - contexts.deleted);
        ok = false;
    }
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    std::printf("%s\n", ok ? "view host: done" : "view host: FAILED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace
} // namespace quorvel::claptest

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: hestran-clap-view-host.exe CLAP_FILE WORK_FOLDER CYCLES ALLOWED_KIB\n");
        return 2;
    }
    quorvel::claptest::gWorkFolder = argv[2];
    return quorvel::claptest::run(argv[1], std::atoi(argv[3]), static_cast<size_t>(std::atoi(argv[4])) * 1024);
}
