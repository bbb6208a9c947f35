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
#include "tests/support/windows/GlContextCount.hpp"
#include "tests/support/windows/ViewHosting.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel::claptest {
namespace {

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

// The host's main loop for one plug-in: messages, the plug-in's timers, and flushes.
class HostLoop
{
public:
    HostLoop(TestHost& host, PluginInstance& instance) : fHost(host), fInstance(instance) {}

    template <class Until>
    void pump(DWORD limitMs, Until until)
    {
        test::pumpMessages(limitMs, 5, until, [this] {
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
        });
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
        test::writeWorkFile("edits", fLines);
    }

    TestHost& fHost;
    PluginInstance& fInstance;
    ULONGLONG fNextTick = 0;
    int fFlushes = 0;
    std::string fLines;
};

bool openAndClose(const test::ParentWindowClass& windows, PluginInstance& instance, HostLoop& loop, bool interactive)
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
    HWND parent = windows.create(width, height);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    if (parent == nullptr)
        ok = false;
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
            test::resizeClientArea(parent, wantedWidth, wantedHeight);
            if (!gui->set_size(plugin, wantedWidth, wantedHeight))
            {
                std::printf("set_size refused %u x %u\n", wantedWidth, wantedHeight);
                ok = false;
            }
            loop.pump(1000, [] { return false; });
            gui->get_size(plugin, &width, &height);
            test::writeWorkFile("ready", std::string(windows.title()) + "\n" + std::to_string(width) + " "
                                   + std::to_string(height) + "\n");
            const std::string close = test::workFile("close");
            const std::string bypassRequest = test::workFile("set-bypass");
            bool bypassSet = false;
            loop.pump(kInteractiveLimitMs, [&] {
                if (!bypassSet && test::fileExists(bypassRequest))
                {
                    bypassSet = true;
                    InputEvents events;
                    events.addValue(kBypass, 0, 1.0);
                    loop.flush(&events);
                    test::writeWorkFile("bypass-set", instance.value(kBypass) == 1.0 ? "ok\n" : "refused\n");
                }
                return test::fileExists(close);
            });
            if (!test::fileExists(close))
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
    const test::ParentWindowClass windows(kWindowClass, kWindowTitle);
    if (!windows.registered())
        return 1;
    const ClapModule& module = builtModule();
    if (!module.loaded())
    {
        std::printf("%s: %s\n", clapPath, module.error().c_str());
        return 1;
    }
    HMODULE moduleHandle = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(module.entry()), &moduleHandle)
        || !test::countGlContextsOf(moduleHandle))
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
        ok = openAndClose(windows, instance, loop, true);
        std::printf("edits:\n%s", loop.lines().c_str());
        ok = ok && test::openingsGiveEverythingBack(cycles, allowedBytes, "editor",
                                                    [&] { return openAndClose(windows, instance, loop, false); });
        const std::vector<std::string> violations = host.threadViolations();
        for (const std::string& violation : violations)
            std::printf("thread rule broken: %s\n", violation.c_str());
        ok = ok && violations.empty();
    }
    // Every editor is closed now.
    ok = test::everyGlContextDeleted(cycles + 1, "editor") && ok;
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
    quorvel::test::setWorkFolder(argv[2]);
    return quorvel::claptest::run(argv[1], std::atoi(argv[3]), static_cast<size_t>(std::atoi(argv[4])) * 1024);
}
