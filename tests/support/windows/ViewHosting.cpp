#include "tests/support/windows/ViewHosting.hpp"

#include "tests/support/windows/GlContextCount.hpp"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvel::test {
namespace {

std::string gWorkFolder;

// The extra openings that still load what stays loaded (the OpenGL driver's code, fonts).
constexpr int kWarmUpClosings = 2;

struct Usage
{
    DWORD handles = 0;
    DWORD windows = 0;
    std::size_t committedBytes = 0;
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
    // EnumChildWindows goes down through grandchildren by itself, so its callback only counts.
    // Enumerating again from there would count deeper windows more than once.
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
    // When the query fails, committedBytes stays 0.
    if (K32GetProcessMemoryInfo(process, &memory, sizeof(memory)))
        usage.committedBytes = memory.PagefileUsage;
    return usage;
}

} // namespace

void setWorkFolder(const std::string& folder) { gWorkFolder = folder; }

std::string workFile(const char* name) { return gWorkFolder + "\\" + name; }

bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void writeWorkFile(const char* name, const std::string& text)
{
    const std::string path = workFile(name);
    const std::string partial = path + ".partial";
    if (FILE* file = std::fopen(partial.c_str(), "wb"))
    {
        std::fputs(text.c_str(), file);
        // Closed before the move: this writes out the buffered text, and Windows does not rename a
        // file that is still open this way.
        std::fclose(file);
        MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

// Both pointers are kept without copying the text, so the strings must outlive the object, as
// literals do.
ParentWindowClass::ParentWindowClass(const wchar_t* className, const char* title)
    : fClassName(className), fTitle(title)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    fRegistered = RegisterClassExW(&windowClass) != 0;
    if (!fRegistered)
        std::printf("RegisterClassExW failed with error %lu\n", static_cast<unsigned long>(GetLastError()));
}

ParentWindowClass::~ParentWindowClass()
{
    if (fRegistered)
        UnregisterClassW(fClassName, GetModuleHandleW(nullptr));
}

HWND ParentWindowClass::create(uint32_t width, uint32_t height) const
{
    RECT outer = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // Wine hands a framed or an active top-level window to the window manager, and when it
    // goes waits 2 s for one that Xvfb does not have: a popup that is never activated
    // (pointer events still reach the editor inside it).
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    // Turns the client size into the outer size for this style. With a framed style left and top
    // become negative, so width and height are taken as differences below.
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_NOACTIVATE);
    const std::wstring title(fTitle, fTitle + std::strlen(fTitle));  // ASCII
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE, fClassName, title.c_str(), style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr)
        ShowWindow(window, SW_SHOWNOACTIVATE);
    else
        std::printf("CreateWindowExW failed with error %lu\n", static_cast<unsigned long>(GetLastError()));
    return window;
}

void resizeClientArea(HWND window, uint32_t width, uint32_t height)
{
    RECT outer = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // The window's present styles are read back, so the frame is computed for what the window has
    // now.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    // SWP_NOMOVE makes the two zeros given as the position count for nothing.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

std::size_t median(std::vector<std::size_t> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

bool openingsGiveEverythingBack(int cycles, std::size_t allowedBytes, const char* what,
                                const std::function<bool()>& openAndClose)
{
    std::vector<Usage> closings;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        if (!openAndClose())
            return false;
        closings.push_back(processUsage());
        const Usage& last = closings.back();
        std::printf("after extra closing %d: %lu handles, %lu windows, %zu KiB committed\n", cycle + 1,
                    static_cast<unsigned long>(last.handles), static_cast<unsigned long>(last.windows),
                    last.committedBytes / 1024);
    }
    if (cycles < kWarmUpClosings + 2)
        return true;
    bool ok = true;
    const Usage& first = closings[kWarmUpClosings - 1];
    const Usage& last = closings.back();
    // A window left behind shows at once; a lost handle as one more per opening.
    const std::size_t openings = static_cast<std::size_t>(cycles - kWarmUpClosings);
    if (last.windows != 0 || last.handles > first.handles + openings / 2)
    {
        std::printf("windows or handles are left behind when the %s closes\n", what);
        ok = false;
    }
    // The committed memory after a closing swings by a megabyte or more for a moment (the
    // OpenGL driver's threads and buffers go a little after the context, later on a busy
    // machine): the medians of the early and the late closings after the warm-up, half the
    // openings apart, see a lasting growth and not such a swing.
    const std::size_t half = openings / 2;
    std::vector<std::size_t> early, late;
    for (std::size_t i = 0; i < half; ++i)
    {
        early.push_back(closings[kWarmUpClosings + i].committedBytes);
        late.push_back(closings[closings.size() - half + i].committedBytes);
    }
    const std::size_t before = median(early);
    const std::size_t after = median(late);
    const std::size_t growth = after > before ? after - before : 0;
    const std::size_t distance = closings.size() - half - kWarmUpClosings;
    std::printf("committed memory grows by %zu KiB per opening (median %zu KiB over closings %d to %zu, "
                "%zu KiB over %zu to %zu)\n",
                growth / distance / 1024, before / 1024, kWarmUpClosings + 1, kWarmUpClosings + half, after / 1024,
                closings.size() - half + 1, closings.size());
    if (growth > distance * allowedBytes)
    {
        std::printf("memory grows by more than %zu KiB per opening\n", allowedBytes / 1024);
        ok = false;
    }
    return ok;
}

bool everyGlContextDeleted(int openings, const char* what)
{
    const GlContextCount contexts = glContextCount();
    std::printf("OpenGL contexts over %d openings: %ld made, %ld deleted (wglCreateContextAttribsARB asked for %ld "
                "times, offered %ld)\n",
                openings, contexts.made, contexts.deleted, contexts.attribsAsked, contexts.attribsOffered);
    // No context made is a failure too: the counting then saw nothing, and equal totals would
    // prove nothing.
    if (contexts.made == 0 || contexts.made != contexts.deleted)
    {
        std::printf("the closed %ss left %ld OpenGL contexts undeleted\n", what, contexts.made - contexts.deleted);
        return false;
    }
    return true;
}

} // namespace quorvel::test
