// The Linux side of the editor test under wine: it starts a private Xvfb server, runs the
// Windows view host (hestran-vst3-view-host.exe) under wine on it, finds wine's OpenGL child
// window of the editor through X, reads its pixels, drags the improve knob with real
// pointer events (XTest) and checks what reached the host's component handler, has the
// host set the bypass and sees the editor show it, then asks the host to close the view
// and checks that it ended cleanly.
//
//   hestran-wine-view-driver WINE_RUN HOST_EXE MODULE WORK_FOLDER WINE_PREFIX CYCLES ALLOWED_KIB
//
// CYCLES and ALLOWED_KIB go to the host: the openings after the first, and the memory each
// may leave behind.
//
// Exits with 0 when everything holds, 77 (after a line starting "skipped:") when Xvfb or
// wine is missing, 1 with the reasons otherwise.
#include "tests/support/StopChild.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSkipped = 77;

// Channels are plain ints from 0 to 255, so that distance() can subtract them without wrapping
// below zero.
struct Rgb
{
    int red;
    int green;
    int blue;
};

// The editor's palette as drawn (see ui/EditorLayout.hpp).
constexpr Rgb kBackground = {12, 15, 19};
// Only 8 away from the background in its widest channel (27 against 19), so the tolerance of 3 in
// checkEditor() still tells the two apart.
constexpr Rgb kMainPanel = {18, 22, 27};
constexpr Rgb kActiveButton = {37, 47, 39};
// Red differs from the active colour by 46 (83 against 37), while green and blue differ by only 2
// and 5; red is what shows the switch.
constexpr Rgb kBypassedButton = {83, 49, 44};
// A point inside the bypass button.
constexpr int kBypassX = 745;
constexpr int kBypassY = 140;
// Host parameter id of improve, and where its knob sits on the 960 x 640 canvas.
constexpr int kImproveId = 4;
constexpr int kImproveX = 250;
constexpr int kImproveY = 291;

// Faults gather here instead of ending the run, so that the host, wine and Xvfb are still shut
// down; main() turns a non-empty list into exit code 1.
std::vector<std::string> gFaults;

// Prints at once, which keeps the message in order with the measurements around it. It does not
// leave the caller, which must return itself when it cannot go on.
void fault(const std::string& text)
{
    std::printf("FAILED: %s\n", text.c_str());
    gFaults.push_back(text);
}

// A file that does not exist reads as an empty string, so callers may poll for one the host has
// yet to write.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Wine maps Z: to the root folder by default, so the path must be absolute: "/tmp/work" becomes
// "Z:\tmp\work".
std::string windowsPath(const std::string& path)
{
    std::string result = "Z:" + path;
    for (char& c : result)
        if (c == '/')
            c = '\\';
    return result;
}

// The condition is tried about every 50 ms and once more after the limit, so a success during the
// last sleep still counts. The limit is looked at only between tries, so a slow condition can
// overrun it. Conditions may have side effects, as several callers keep the last result they
// captured.
bool waitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// A child process; its own process group, so that ending it ends what it started.
struct Child
{
    // Stays -1 until a fork succeeds; poll() and stop() then have nothing to wait for or signal.
    pid_t pid = -1;
    // A wait status as waitpid() gives it, meaningful only once ended is true.
    int status = 0;
    bool ended = false;

    // Does not block. A child can be reaped only once, so ended remembers it and later calls skip
    // waitpid(), whose pid may by then belong to another process.
    bool poll()
    {
        if (!ended && pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        return ended;
    }
    void stop()
    {
        if (pid > 0 && !poll())
        {
            // The negative pid names the process group the child made with setpgid(), so what the
            // child started is reached as well.
            status = quorvel::test::stopChild(pid, -pid, std::chrono::seconds(5));
            ended = true;
        }
    }
};

// Xvfb on a free display; the number, or empty when it did not start.
std::string startXvfb(Child& server)
{
    int fds[2];
    // Returning before the fork leaves server.pid at -1, so the caller's stop() does nothing.
    if (pipe(fds) != 0)
        return {};
    server.pid = fork();
    if (server.pid == 0)
    {
        // Makes the child leader of a new group whose id is its own pid, which Child::stop()
        // relies on.
        setpgid(0, 0);
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        // The write end stays open across exec under the same number, so Xvfb can be told it as
        // text.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit() skips the parent's exit handlers and its copied
        // output buffers; the closing pipe then tells the parent that no number will come.
        _exit(127);
    }
    // While the parent held this end open, read() would see no end of file if Xvfb died, and the
    // loop would sit out its full 10 s.
    close(fds[1]);
    // Its display number, written once it accepts clients; 10 s in all for that.
    std::string number;
    bool complete = false;
    // One deadline for the whole number: each poll gets only the time that is left, not a fresh 10
    // s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pollfd readable = {fds[0], POLLIN, 0};
    while (!complete)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        char c;
        // Time run out, a failed poll and end of file all leave the loop with complete still
        // false.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0 || read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(fds[0]);
    // Digits without their newline are dropped, since a cut "12" would read as display 1. "99" and
    // a newline give "99", which main() turns into ":99".
    return complete ? number : std::string();
}

// Starts the host through the WINE_RUN script and returns without waiting for it; host.poll()
// later tells whether it has ended. The indices follow the command line without the program name,
// so arguments[0] is WINE_RUN.
int run(const std::vector<std::string>& arguments, Child& host, const std::string& display)
{
    host.pid = fork();
    if (host.pid == 0)
    {
        setpgid(0, 0);
        const std::string log = arguments[3] + "/host.log";
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and so one write position, which keeps them from
        // overwriting each other.
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("WINE_RUN_DISPLAY", display.c_str(), 1);
        setenv("WINEPREFIX", arguments[4].c_str(), 1);
        // Makes Mesa render on the CPU, so the test does not depend on a graphics card.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The module and the work folder are opened by a Windows program and need Windows paths;
        // the script and the host's path stay as they were given.
        const std::string module = windowsPath(arguments[2]);
        const std::string work = windowsPath(arguments[3]);
        execl("/bin/sh", "sh", arguments[0].c_str(), arguments[1].c_str(), module.c_str(), work.c_str(),
              arguments[5].c_str(), arguments[6].c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return host.pid > 0 ? 0 : 1;
}

// A window without a name gives an empty string. Xlib allocates the name, so it is copied and then
// released with XFree().
std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) && name != nullptr)
        result = name;
    if (name != nullptr)
        XFree(name);
    return result;
}

// Appends everything below the window, parents before their children, but not the window itself.
// findEditor() depends on that to keep top-level windows out of its list.
void collect(Display* display, Window window, std::vector<Window>& windows)
{
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        windows.push_back(children[i]);
        collect(display, children[i], windows);
    }
    if (children != nullptr)
        XFree(children);
}

struct Geometry
{
    int width = 0;
    int height = 0;
    // True only when the window and all its ancestors are mapped; XGetImage() fails with an error
    // on a window that is not viewable.
    bool viewable = false;
};

Geometry geometryOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    Geometry geometry;
    if (XGetWindowAttributes(display, window, &attributes))
        geometry = {attributes.width, attributes.height, attributes.map_state == IsViewable};
    return geometry;
}

// Counts the zero bits below a colour mask: 0xff0000 gives 16, 0xff00 gives 8 and 0xff gives 0. An
// empty mask gives 0 instead of looping for ever.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Returns the pixels row by row, so (x, y) is at y * width + x, or an empty vector when X gives no
// image. Channels are cut out by the image's own masks, so their order in a pixel does not matter.
std::vector<Rgb> grab(Display* display, Window window, int width, int height)
{
    std::vector<Rgb> pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    const int redShift = shiftOf(image->red_mask);
    const int greenShift = shiftOf(image->green_mask);
    const int blueShift = shiftOf(image->blue_mask);
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long value = XGetPixel(image, x, y);
            pixels.push_back({static_cast<int>((value & image->red_mask) >> redShift),
                              static_cast<int>((value & image->green_mask) >> greenShift),
                              static_cast<int>((value & image->blue_mask) >> blueShift)});
        }
    XDestroyImage(image);
    return pixels;
}

// The largest difference in one channel, not a sum: (12, 15, 19) against (18, 22, 27) gives 8.
int distance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

std::string text(const Rgb& c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

struct EditorWindow
{
    // 0 is no valid X window id and stands for "not found".
    Window window = 0;
    int width = 0;
    int height = 0;
};

// Wine's OpenGL child window. Wine draws an OpenGL child HWND into an X window of its own,
// redirected off screen (XComposite) below a 1 x 1 parent of wine's, not below the
// top-level window, whose pixels read black where the child is: the viewable window of the
// view's size that is not a top-level window.
EditorWindow findEditor(Display* display, const std::string& title, int width, int height)
{
    EditorWindow found;
    std::vector<Window> topLevels;
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    {
        topLevels.assign(children, children + count);
        XFree(children);
    }
    // Only windows below the top level are gathered, which leaves the top-level windows themselves
    // out of the search.
    std::vector<Window> all;
    for (Window window : topLevels)
        collect(display, window, all);
    std::printf("X windows of %d x %d:", width, height);
    for (Window window : all)
    {
        // Each window of the right size is printed, even one that is then refused, so the log
        // shows what there was to choose from.
        const Geometry geometry = geometryOf(display, window);
        if (geometry.width != width || geometry.height != height)
            continue;
        const std::string name = windowName(display, window);
        std::printf(" 0x%lx \"%s\"%s", window, name.c_str(), geometry.viewable ? "" : " (not viewable)");
        // The first match in tree order wins. The loop still runs on to print the rest, and a
        // window bearing the host's title is passed over although its size fits.
        if (geometry.viewable && name != title && found.window == 0)
            found = {window, geometry.width, geometry.height};
    }
    std::printf("\n");
    return found;
}

// XTest moves the pointer in screen coordinates, so the window's own are translated on each call.
// The sync and the pause give the editor time to take each move separately.
void pointerTo(Display* display, Window window, int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

// Acts wherever the pointer stands, so pointerTo() must come first.
void button(Display* display, bool press)
{
    XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

// Empty lines are dropped, so back() on the result is the last line with text in it.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Reads until two reads agree: the editor may still be drawing. Empty when nothing reads.
std::vector<Rgb> settledPixels(Display* display, const EditorWindow& editor)
{
    std::vector<Rgb> pixels;
    // The first read has nothing to agree with, so at least two are made, about 50 ms apart. If
    // they still differ after 10 s, the last one is returned as it is.
    waitFor(std::chrono::seconds(10), [&] {
        std::vector<Rgb> again = grab(display, editor.window, editor.width, editor.height);
        // The sizes are compared first because this form of std::equal reads as many pixels from
        // the second range as the first one holds.
        const bool same = !again.empty() && again.size() == pixels.size()
                          && std::equal(again.begin(), again.end(), pixels.begin(),
                                        [](const Rgb& a, const Rgb& b) { return distance(a, b) == 0; });
        pixels = std::move(again);
        return same;
    });
    return pixels;
}

// Runs in a fixed order: size, window, resting colours, drag, bypass. It returns early where a
// later step would have nothing to work on.
void checkEditor(Display* display, const std::string& work)
{
    // The first line is the title of the host's window, the second the view's width and height.
    const std::vector<std::string> ready = linesOf(readFile(work + "/ready"));
    int width = 0;
    int height = 0;
    if (ready.size() < 2 || std::sscanf(ready[1].c_str(), "%d %d", &width, &height) != 2)
    {
        fault("the host's ready file is not what it writes: " + readFile(work + "/ready"));
        return;
    }
    std::printf("the view reports %d x %d after the host's resize to 960 x 640\n", width, height);
    if (width != 960 || height != 640)
        fault("the view did not follow the host's size");

    EditorWindow editor;
    // Wine may map its OpenGL window after the host reports ready, so the search is repeated.
    waitFor(std::chrono::seconds(10), [&] {
        editor = findEditor(display, ready[0], width, height);
        return editor.window != 0;
    });
    if (editor.window == 0)
    {
        fault("no viewable X window of " + std::to_string(width) + " x " + std::to_string(height)
              + " beside wine's window \"" + ready[0] + "\"");
        return;
    }
    std::printf("editor window: 0x%lx\n", editor.window);

    std::vector<Rgb> pixels = settledPixels(display, editor);
    if (pixels.empty())
    {
        fault("XGetImage read nothing from the editor's window");
        return;
    }
    struct Probe
    {
        int x;
        int y;
        Rgb expected;
        const char* what;
    };
    // Captures pixels by reference, so the bypass check at the end sees the fresh read and not
    // this first one.
    const auto check = [&](const Probe& probe) {
        const Rgb actual = pixels[static_cast<size_t>(probe.y) * static_cast<size_t>(editor.width)
                                  + static_cast<size_t>(probe.x)];
        std::printf("pixel (%d, %d): %s, %s %s\n", probe.x, probe.y, text(actual).c_str(), probe.what,
                    text(probe.expected).c_str());
        // Each channel may be off by up to 3: a red of 15 passes for 12, a red of 16 does not.
        if (distance(actual, probe.expected) > 3)
            fault(std::string("the ") + probe.what + " at (" + std::to_string(probe.x) + ", "
                  + std::to_string(probe.y) + ") reads " + text(actual) + ", not " + text(probe.expected));
    };
    // The point at x = 955 shows that drawing reaches the right edge of the 960 units. The bypass
    // button must read active now, so that its later colour proves a change.
    for (const Probe& probe : {Probe{5, 5, kBackground, "background"}, Probe{955, 320, kBackground, "background"},
                               Probe{30, 300, kMainPanel, "main panel"},
                               Probe{kBypassX, kBypassY, kActiveButton, "active bypass button"}})
        check(probe);

    // 18 units up on the knob: improve from 45 to 55.
    pointerTo(display, editor.window, kImproveX, kImproveY);
    // The button goes down on the knob and six moves of 3 units take y from 291 to 273 before it
    // is released there.
    button(display, true);
    for (int step = 1; step <= 6; ++step)
        pointerTo(display, editor.window, kImproveX, kImproveY - 3 * step);
    button(display, false);
    const std::string endLine = "end " + std::to_string(kImproveId);
    // Edits arrive some time after the pointer events. The end line closes the gesture, so the
    // file is read for checking only once that line is there.
    waitFor(std::chrono::seconds(10), [&] { return readFile(work + "/edits").find(endLine) != std::string::npos; });
    const std::vector<std::string> edits = linesOf(readFile(work + "/edits"));
    std::printf("edits that reached the host's component handler:");
    for (const std::string& line : edits)
        std::printf(" [%s]", line.c_str());
    std::printf("\n");
    const std::string perform = "perform " + std::to_string(kImproveId) + " ";
    // The smallest gesture is begin, one perform and end. Testing the size first also keeps
    // front() and back() off an empty list.
    if (edits.size() < 3 || edits.front() != "begin " + std::to_string(kImproveId) || edits.back() != endLine)
    {
        fault("the drag did not reach the host as one gesture of improve");
        return;
    }
    // Covers the lines between the first and the last, which were checked above.
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        if (edits[i].rfind(perform, 0) != 0)
            fault("an edit inside the gesture is not a perform_edit of improve: " + edits[i]);
    // The last perform line stands just before the end line; with "perform 4 0.55" the text after
    // the prefix reads as 0.55.
    const double last = std::atof(edits[edits.size() - 2].c_str() + perform.size());
    if (std::abs(last - 0.55) > 1e-6)
        fault("the drag ended at " + std::to_string(last) + ", not 0.55");

    // A value the host sets reaches the open editor at the view's next tick.
    std::ofstream(work + "/set-bypass") << "1\n";
    // The temporary stream above is closed at the end of its statement, so the request is fully
    // written before this wait starts.
    waitFor(std::chrono::seconds(10), [&] { return exists(work + "/bypass-set"); });
    if (readFile(work + "/bypass-set") != "ok\n")
    {
        fault("the host could not set the bypass: " + readFile(work + "/bypass-set"));
        return;
    }
    // The host's answer can come before the editor redraws, so pixels are read again until the
    // button changes. The button's point is at 140 * 960 + 745 = 135145.
    waitFor(std::chrono::seconds(5), [&] {
        pixels = settledPixels(display, editor);
        return !pixels.empty() && distance(pixels[kBypassY * editor.width + kBypassX], kBypassedButton) <= 3;
    });
    if (pixels.empty())
        fault("XGetImage read nothing from the editor's window after the bypass");
    else
        check(Probe{kBypassX, kBypassY, kBypassedButton, "bypassed button after the host's bypass"});
}

// Wine's server can outlive the programs it served, so it is told to end for this prefix alone.
// The first candidate that can be executed is used and the others are not tried.
void stopWineServer(const std::string& prefix)
{
    const char* candidates[] = {"/usr/lib/wine/wineserver64", "/usr/bin/wineserver64", "/usr/bin/wineserver"};
    for (const char* server : candidates)
    {
        if (access(server, X_OK) != 0)
            continue;
        const pid_t pid = fork();
        if (pid == 0)
        {
            setenv("WINEPREFIX", prefix.c_str(), 1);
            execl(server, server, "-k", static_cast<char*>(nullptr));
            _exit(127);
        }
        // A server that does not go within 30 s is not waited for any longer.
        int status = 0;
        // This child made no process group of its own, so it is stopped by its plain pid, unlike
        // in Child::stop().
        if (pid > 0 && !quorvel::test::waitForChild(pid, std::chrono::seconds(30), status))
            quorvel::test::stopChild(pid, pid, std::chrono::seconds(1));
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        std::fprintf(stderr,
                     "usage: hestran-wine-view-driver WINE_RUN HOST_EXE MODULE WORK_FOLDER WINE_PREFIX CYCLES ALLOWED_KIB\n");
        return 2;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string& work = arguments[3];
    if (access("/usr/lib/wine/wine64", X_OK) != 0 && std::system("command -v wine64 >/dev/null 2>&1") != 0)
    {
        std::printf("skipped: wine is not installed (Debian package wine64)\n");
        return kSkipped;
    }
    mkdir(work.c_str(), 0755);
    // Files left by an earlier run would answer this one's waits: an old "ready" would pass for an
    // open view, an old "close" for a request to end.
    for (const char* name : {"ready", "edits", "set-bypass", "bypass-set", "close", "host.log"})
        std::remove((work + "/" + name).c_str());

    Child server;
    const std::string number = startXvfb(server);
    if (number.empty())
    {
        // Xvfb may be running and merely have been too slow with its number, so it is stopped here
        // too.
        server.stop();
        std::printf("skipped: Xvfb did not start (Debian packages xvfb and libgl1-mesa-dri)\n");
        return kSkipped;
    }
    const std::string displayName = ":" + number;
    std::printf("Xvfb on %s\n", displayName.c_str());

    Child host;
    run(arguments, host, displayName);
    // The first run in a new wine prefix creates it (about ten seconds).
    const bool ready = waitFor(std::chrono::seconds(120), [&] { return exists(work + "/ready") || host.poll(); });
    if (!ready || !exists(work + "/ready"))
        fault(host.poll() ? "the host ended before its view was open" : "the host's view did not open within 120 s");
    else if (Display* display = XOpenDisplay(displayName.c_str()))
    {
        checkEditor(display, work);
        XCloseDisplay(display);
    }
    else
        fault("cannot open " + displayName);

    // Written even after a fault, to let the host close its view and leave by itself.
    std::ofstream(work + "/close") << "close\n";
    if (!waitFor(std::chrono::seconds(120), [&] { return host.poll(); }))
    {
        fault("the host did not end within 120 s of the close request");
        // Needed before the log is read and Xvfb goes, as the host and its group would otherwise
        // keep running.
        host.stop();
    }
    else if (!WIFEXITED(host.status) || WEXITSTATUS(host.status) != 0)
        fault("the host ended with " + std::string(WIFEXITED(host.status) ? "exit code " : "signal ")
              + std::to_string(WIFEXITED(host.status) ? WEXITSTATUS(host.status) : WTERMSIG(host.status)));
    std::printf("--- the host's output ---\n%s--- end ---\n", readFile(work + "/host.log").c_str());

    // Wine's server goes before the X server, so that wine does not lose its display while still
    // running.
    stopWineServer(arguments[4]);
    server.stop();
    if (!gFaults.empty())
    {
        std::printf("%zu fault(s)\n", gFaults.size());
        return 1;
    }
    std::printf("the editor opened, drew, took the drag and closed under wine\n");
    return 0;
}
