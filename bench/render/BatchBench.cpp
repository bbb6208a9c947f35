// A folder of beats through the renderer's batch mode, with 1, 2, 4 ... jobs, against one
// job in the same run: the throughput the batch gains from more cores. The renderer runs as
// the user runs it (its own process, real files), so file writing, syncing and reading back
// are part of what is measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Each job gets four copies of the 8-second demo beat, so every job count divides its batch
// evenly and throughputs (files a second) compare across job counts; 8 seconds is long enough
// that a file's rendering, not the start of a process, dominates.
constexpr int kFilesPerJob = 4;

int coreCount()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
constexpr auto kRunLimit = std::chrono::seconds(300);

// Starts the renderer with `arguments`, its output thrown away; 0 when it cannot start.
pid_t startRenderer(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = HESTRAN_RENDER_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for a renderer started by startRenderer, at most kRunLimit (then SIGKILL). True when
// it exited 0.
bool waitForRenderer(const pid_t pid)
{
    if (pid == 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + kRunLimit;
    int status = 0;
    for (;;)
    {
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid)
            break;
        if (result < 0)
            return false;
        if (std::chrono::steady_clock::now() >= end)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runRenderer(const std::vector<std::string>& arguments)
{
    return waitForRenderer(startRenderer(arguments));
}

// The batch's inputs, made once per run in a temporary folder that is removed at exit.
struct BatchFolder
{
    fs::path root;
    std::vector<std::string> inputs;
    bool ready = false;

    BatchFolder()
    {
        char pattern[] = "/tmp/hestran-batch-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        const fs::path beat = root / "beat.wav";
        if (!runRenderer({"--demo", beat.string()}))
            return;
        fs::create_directory(root / "in");
        for (int i = 0; i < kFilesPerJob * coreCount(); ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "beat-%02d.wav", i + 1);
            const fs::path input = root / "in" / name;
            fs::copy_file(beat, input);
            inputs.push_back(input.string());
        }
        ready = true;
    }

    ~BatchFolder()
    {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }
};

BatchFolder& batchFolder()
{
    static BatchFolder folder;
    return folder;
}

// Files a second with one job, from the first case of the run.
double gOneJobThroughput = 0.0;

void BM_BatchRender(benchmark::State& state)
{
    BatchFolder& folder = batchFolder();
    if (!folder.ready)
    {
        state.SkipWithError("could not make the batch's inputs with the renderer's demo beat");
        return;
    }
    const int jobs = static_cast<int>(state.range(0));
    const fs::path out = folder.root / ("out-" + std::to_string(jobs));

    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(out, ignored);
        fs::create_directory(out);
        std::vector<std::string> arguments(folder.inputs.begin(), folder.inputs.begin() + kFilesPerJob * jobs);
        arguments.insert(arguments.end(), {"--out-dir", out.string(), "--jobs", std::to_string(jobs)});
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        if (!runRenderer(arguments))
        {
            state.SkipWithError("the batch render failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double throughput = static_cast<double>(state.iterations() * kFilesPerJob * jobs) / seconds;
    if (jobs == 1)
        gOneJobThroughput = throughput;
    state.SetItemsProcessed(state.iterations() * kFilesPerJob * jobs);
    state.counters["jobs"] = jobs;
    if (gOneJobThroughput > 0.0)
    {
        // The batch's throughput against one job's, and that speed-up per job: the target is
        // at least 0.8 for every job count up to the number of cores.
        const double speedUp = throughput / gOneJobThroughput;
        state.counters["speed_up"] = speedUp;
        state.counters["per_job"] = speedUp / jobs;
    }
}

// The machine's own scaling, for comparison: N renderer processes at once, each rendering its
// four files with one job. A batch cannot scale better than this; where it scales as well,
// what is left is the machine's (shared cores, memory, disk), not the batch's.
double gOneProcessThroughput = 0.0;

void BM_SeparateRenderers(benchmark::State& state)
{
    BatchFolder& folder = batchFolder();
    if (!folder.ready)
    {
        state.SkipWithError("could not make the batch's inputs with the renderer's demo beat");
        return;
    }
    const int processes = static_cast<int>(state.range(0));

    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::vector<std::string>> commands;
        for (int p = 0; p < processes; ++p)
        {
            const fs::path out = folder.root / ("separate-" + std::to_string(p));
            std::error_code ignored;
            fs::remove_all(out, ignored);
            fs::create_directory(out);
            std::vector<std::string> arguments(folder.inputs.begin() + kFilesPerJob * p,
                                               folder.inputs.begin() + kFilesPerJob * (p + 1));
            arguments.insert(arguments.end(), {"--out-dir", out.string(), "--jobs", "1"});
            commands.push_back(arguments);
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> started;
        for (const auto& arguments : commands)
            started.push_back(startRenderer(arguments));
        bool allDone = true;
        for (const pid_t pid : started)
            allDone = waitForRenderer(pid) && allDone;
        if (!allDone)
        {
            state.SkipWithError("a renderer failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double throughput = static_cast<double>(state.iterations() * kFilesPerJob * processes) / seconds;
    if (processes == 1)
        gOneProcessThroughput = throughput;
    state.SetItemsProcessed(state.iterations() * kFilesPerJob * processes);
    state.counters["processes"] = processes;
    if (gOneProcessThroughput > 0.0)
    {
        const double speedUp = throughput / gOneProcessThroughput;
        state.counters["speed_up"] = speedUp;
        state.counters["per_process"] = speedUp / processes;
    }
}

// What a report adds to a batch: four demo beats with one job, without a report (0), with
// the JSON report (1) and with the report page (2). The loudness is measured either way;
// the difference is building and writing the report.
void BM_BatchReport(benchmark::State& state)
{
    BatchFolder& folder = batchFolder();
    if (!folder.ready)
    {
        state.SkipWithError("could not make the batch's inputs with the renderer's demo beat");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    const fs::path out = folder.root / ("report-" + std::to_string(kind));
    const fs::path report = folder.root / (kind == 1 ? "report.json" : "report.html");
    for (auto _ : state)
    {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(out, ignored);
        fs::create_directory(out);
        std::vector<std::string> arguments(folder.inputs.begin(), folder.inputs.begin() + kFilesPerJob);
        arguments.insert(arguments.end(), {"--out-dir", out.string(), "--jobs", "1"});
        if (kind != 0)
            arguments.insert(arguments.end(), {"--report", report.string()});
        state.ResumeTiming();
        if (!runRenderer(arguments))
        {
            state.SkipWithError("the batch render failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilesPerJob);
    state.SetLabel(kind == 0 ? "no report" : kind == 1 ? "JSON report" : "report page");
}

void jobCounts(benchmark::internal::Benchmark* benchmark)
{
    const int cores = coreCount();
    for (int jobs = 1; jobs < cores; jobs *= 2)
        benchmark->Arg(jobs);
    benchmark->Arg(cores);
}

BENCHMARK(BM_BatchRender)->Apply(jobCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SeparateRenderers)->Apply(jobCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BatchReport)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
