// What the Windows view hosts of the tests under wine share: the work folder through which
// the Linux driver (tests/vst3/windows/WineViewDriver.cpp) and a host talk, the top-level
// parent window a Windows host puts an editor in, the thread's message loop, and the check
// that openings of an editor give back the windows, handles, memory and OpenGL contexts
// they take.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::test {

// The work folder's files: "ready", "edits", "set-bypass", "bypass-set", "close".
void setWorkFolder(const std::string& folder);
std::string workFile(const char* name);
bool fileExists(const std::string& path);
// Written under another name first, so the driver never reads half a file.
void writeWorkFile(const char* name, const std::string& text);

// The window class of the parent windows, registered for the process while it lives.
class ParentWindowClass
{
public:
    ParentWindowClass(const wchar_t* className, const char* title);
    ~ParentWindowClass();
    ParentWindowClass(const ParentWindowClass&) = delete;
    ParentWindowClass& operator=(const ParentWindowClass&) = delete;

    // False (with the reason printed) when Windows refused the class.
    bool registered() const noexcept { return fRegistered; }
    const char* title() const noexcept { return fTitle; }

    // A shown top-level window with a client area of the given size; null on failure.
    HWND create(uint32_t width, uint32_t height) const;

private:
    const wchar_t* fClassName;
    const char* fTitle;
    bool fRegistered = false;
};

void resizeClientArea(HWND window, uint32_t width, uint32_t height);

// Dispatches the thread's messages until the time is up or until() holds, calling idle()
// between rounds and waiting at most waitMs for new messages.
template <class Until, class Idle>
void pumpMessages(DWORD limitMs, DWORD waitMs, Until until, Idle idle)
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
        idle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    }
}

// Runs openAndClose() `cycles` times and fails when windows or handles are left behind or
// the committed memory grows by more than allowedBytes per opening. The first two openings
// load what stays loaded (the OpenGL driver, fonts): growth is counted after them, from the
// median of the earlier half of the closings to that of the later half (at least 4 more
// closings; 10 or more ride out a passing swing). `what` names the editor in the messages.
bool openingsGiveEverythingBack(int cycles, std::size_t allowedBytes, const char* what,
                                const std::function<bool()>& openAndClose);

// After every editor has closed: each OpenGL context made for one was deleted.
bool everyGlContextDeleted(int openings, const char* what);

} // namespace quorvel::test
