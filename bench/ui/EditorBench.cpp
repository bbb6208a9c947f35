// The editor's drawing and idle costs on an X server with Mesa's software OpenGL. Run under
// an X server of its own, for example:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bin/hestran-editor-bench
#include "tools/screenshot/EditorCapture.hpp"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using quorvel::capture::EditorCapture;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A pixel on the main knob's ring at 70 % of its travel: accent when improve is 100, the
// track's colour when it is 45. It tells when the draw that follows a change has landed.
struct ArcProbe
{
    int x;
    int y;
};

ArcProbe arcProbe(const EditorCapture& editor)
{
    const float angle = 2.3561945f + 0.7f * 4.712389f;
    const float logicalX = 250.0f + 75.0f * std::cos(angle);
    const float logicalY = 291.0f + 75.0f * std::sin(angle);
    return {static_cast<int>(logicalX * static_cast<float>(editor.width()) / 960.0f),
            static_cast<int>(logicalY * static_cast<float>(editor.height()) / 640.0f)};
}

bool looksAccent(const uint8_t (&rgb)[3])
{
    return rgb[1] > 180 && rgb[1] > rgb[2] + 50;
}

// Delivers improve at 100 or 45 and ticks until the new frame is in the window; returns the
// number of ticks it took.
int64_t drawOnce(EditorCapture& editor, const ArcProbe& probe, bool high)
{
    editor.deliverParameter(1, high ? 100.0f : 45.0f);
    uint8_t rgb[3] = {0, 0, 0};
    int64_t ticks = 0;
    do
    {
        editor.idle();
        editor.readPixel(probe.x, probe.y, rgb);
        ++ticks;
    } while (looksAccent(rgb) != high);
    return ticks;
}

// The renderer reads this as its context is made: 1 draws every call with the kit's one
// shader for every kind of paint instead of a program per kind, for the comparison below.
constexpr const char* kOneProgram = "HESTRAN_NANOVG_ONE_PROGRAM";

// One full draw: a delivered value asks for a repaint, and idle ticks run until the new
// frame is in the window. Includes the ticks and a one-pixel read per tick (see the
// baseline below). The first draws, which compile the renderer's shaders, are left out.
void fullDraw(benchmark::State& state, bool oneProgram)
{
    if (oneProgram)
        setenv(kOneProgram, "1", 1);
    EditorCapture editor(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)));
    unsetenv(kOneProgram);
    const ArcProbe probe = arcProbe(editor);
    bool high = false;
    for (int warmUp = 0; warmUp < 6; ++warmUp)
        drawOnce(editor, probe, high = !high);

    int64_t ticks = 0;
    const double cpuStart = processCpuSeconds();
    for (auto _ : state)
        ticks += drawOnce(editor, probe, high = !high);
    const double draws = static_cast<double>(state.iterations());
    state.counters["ticks_per_draw"] = static_cast<double>(ticks) / draws;
    // All threads of the process, the renderer's included.
    state.counters["process_cpu_ms"] = 1000.0 * (processCpuSeconds() - cpuStart) / draws;
}

void BM_FullDraw(benchmark::State& state) { fullDraw(state, false); }
BENCHMARK(BM_FullDraw)->Args({780, 520})->Args({1200, 800})->UseRealTime()->Unit(benchmark::kMillisecond);

// The same with the kit's renderer as it comes: one shader that runs the code of every kind
// of paint for every pixel under a software OpenGL.
void BM_FullDrawKitsOneShader(benchmark::State& state) { fullDraw(state, true); }
BENCHMARK(BM_FullDrawKitsOneShader)->Args({780, 520})->Args({1200, 800})->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline of the loop above: a tick with nothing to draw and the one-pixel read.
void BM_TickAndPixelRead(benchmark::State& state)
{
    EditorCapture editor(780, 520);
    const ArcProbe probe = arcProbe(editor);
    for (auto _ : state)
    {
        uint8_t rgb[3];
        editor.idle();
        editor.readPixel(probe.x, probe.y, rgb);
        benchmark::DoNotOptimize(rgb);
    }
}
BENCHMARK(BM_TickAndPixelRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The editor open with nothing changing, ticked every 16 ms as a host's timer does: the
// share of one core the whole process spends (the renderer's threads included).
void BM_IdleAt16ms(benchmark::State& state)
{
    EditorCapture editor(780, 520);
    constexpr int kTicks = 62;  // about one second
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        auto next = wallStart;
        for (int tick = 0; tick < kTicks; ++tick)
        {
            editor.idle();
            next += std::chrono::milliseconds(16);
            std::this_thread::sleep_until(next);
        }
        cpu += processCpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    }
    state.counters["core_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_IdleAt16ms)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A single tick with nothing changing, for the cost per tick.
void BM_IdleTick(benchmark::State& state)
{
    EditorCapture editor(780, 520);
    for (auto _ : state)
        editor.idle();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Mesa's software renderer, as on machines without a graphics card.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // An X server resets when its last client leaves, and refuses connections meanwhile;
    // this one stays open between the benchmarks' editors.
    Display* const keepServerUp = XOpenDisplay(nullptr);
    if (keepServerUp == nullptr)
    {
        std::fprintf(stderr, "hestran-editor-bench: cannot open the X display; run it under "
                             "xvfb-run -a -s \"-screen 0 1600x1200x24\"\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(keepServerUp);
    return 0;
}
