// The part of Google Benchmark's interface that our benchmarks use, for the Windows build,
// where Debian offers no build of the library. It times as the library does: a run of N
// iterations, N grown until a run lasts the minimum time, and the counters of that last run.
// Output is one line per benchmark in the library's console layout.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

class Counter
{
public:
    enum Flags { kDefaults = 0, kIsRate = 1 };

    Counter(double value = 0.0, Flags flags = kDefaults) : fValue(value), fFlags(flags) {}

    double value() const { return fValue; }
    bool isRate() const { return (fFlags & kIsRate) != 0; }

private:
    double fValue;
    Flags fFlags;
};

template <class T>
inline void DoNotOptimize(T const& value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

inline void ClobberMemory()
{
    asm volatile("" : : : "memory");
}

class State
{
public:
    explicit State(int64_t iterations) : fIterations(iterations) {}

    // for (auto _ : state): the clock starts at the first iteration, stops after the last.
    struct __attribute__((unused)) Value {};
    class Iterator
    {
    public:
        Iterator(State* state, int64_t left) : fState(state), fLeft(left) {}
        Value operator*() const { return {}; }
        Iterator& operator++()
        {
            --fLeft;
            return *this;
        }
        bool operator!=(const Iterator&)
        {
            if (fLeft > 0)
                return true;
            fState->stop();
            return false;
        }

    private:
        State* fState;
        int64_t fLeft;
    };

    Iterator begin()
    {
        fStart = std::chrono::steady_clock::now();
        return Iterator(this, fIterations);
    }
    Iterator end() { return Iterator(this, 0); }

    int64_t iterations() const { return fIterations; }
    void SetItemsProcessed(int64_t items) { fItems = items; }

    std::map<std::string, Counter> counters;

    double seconds() const { return fSeconds; }
    int64_t itemsProcessed() const { return fItems; }

private:
    void stop() { fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count(); }

    int64_t fIterations;
    int64_t fItems = 0;
    double fSeconds = 0.0;
    std::chrono::steady_clock::time_point fStart;
};

namespace internal {

using Function = void (*)(State&);

class Benchmark
{
public:
    Benchmark(const char* name, Function function) : fName(name), fFunction(function) {}

    Benchmark* MinTime(double seconds)
    {
        fMinTime = seconds;
        return this;
    }

    const std::string& name() const { return fName; }

    void run() const
    {
        int64_t iterations = 1;
        for (;;)
        {
            State state(iterations);
            fFunction(state);
            if (state.seconds() >= fMinTime || iterations >= kMaxIterations)
            {
                report(state);
                return;
            }
            // As the library does: aim 40 % past the minimum, grow at most tenfold a step.
            const double perIteration = std::max(state.seconds(), 1e-9) / static_cast<double>(iterations);
            const double wanted = fMinTime * 1.4 / perIteration;
            iterations = static_cast<int64_t>(std::clamp(wanted, iterations + 1.0, iterations * 10.0));
            iterations = std::min(iterations, kMaxIterations);
        }
    }

private:
    static constexpr int64_t kMaxIterations = 1000000000;

    void report(const State& state) const
    {
        const double seconds = state.seconds();
        const double perIterationNs = seconds * 1e9 / static_cast<double>(state.iterations());
        std::printf("%-28s %10.0f ns %10.0f ns %10lld", fName.c_str(), perIterationNs, perIterationNs,
                    static_cast<long long>(state.iterations()));
        if (state.itemsProcessed() > 0)
            std::printf(" items_per_second=%s/s", formatted(state.itemsProcessed() / seconds).c_str());
        for (const auto& [name, counter] : state.counters)
        {
            const double value = counter.isRate() ? counter.value() / seconds : counter.value();
            std::printf(" %s=%s%s", name.c_str(), formatted(value).c_str(), counter.isRate() ? "/s" : "");
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    // As the library writes counters: six significant digits and a k, M or G above 1000.
    static std::string formatted(double value)
    {
        const char* suffix = "";
        for (const char* next : {"k", "M", "G"})
        {
            if (value < 1000.0)
                break;
            value /= 1000.0;
            suffix = next;
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%g%s", value, suffix);
        return text;
    }

    std::string fName;
    Function fFunction;
    double fMinTime = 0.5;
};

inline std::vector<Benchmark*>& registry()
{
    static std::vector<Benchmark*> benchmarks;
    return benchmarks;
}

inline Benchmark* registerBenchmark(const char* name, Function function)
{
    registry().push_back(new Benchmark(name, function));
    return registry().back();
}

// Runs every benchmark, or those whose name holds the text of --benchmark_filter=TEXT.
inline int runAll(int argc, char** argv)
{
    std::string filter;
    for (int i = 1; i < argc; ++i)
    {
        constexpr const char* kFilter = "--benchmark_filter=";
        if (std::strncmp(argv[i], kFilter, std::strlen(kFilter)) == 0)
            filter = argv[i] + std::strlen(kFilter);
        else
        {
            std::fprintf(stderr, "%s: unknown option %s (this build knows only --benchmark_filter=TEXT)\n",
                         argv[0], argv[i]);
            return 2;
        }
    }
    std::printf("%-28s %13s %13s %10s\n", "Benchmark", "Time", "CPU", "Iterations");
    std::printf("(Windows build: the stand-in for Google Benchmark; Time and CPU are both wall-clock)\n");
    for (const Benchmark* benchmark : registry())
        if (filter.empty() || benchmark->name().find(filter) != std::string::npos)
            benchmark->run();
    return 0;
}

} // namespace internal

// The library's own main() in three calls, for benchmarks that print more after the run.
inline int& savedArgc()
{
    static int argc = 0;
    return argc;
}

inline char**& savedArgv()
{
    static char** argv = nullptr;
    return argv;
}

inline void Initialize(int* argc, char** argv)
{
    savedArgc() = *argc;
    savedArgv() = argv;
}

inline bool ReportUnrecognizedArguments(int, char**)
{
    return false;
}

inline void RunSpecifiedBenchmarks()
{
    internal::runAll(savedArgc(), savedArgv());
}

} // namespace benchmark

#define HESTRAN_BENCHMARK_JOIN2(a, b) a##b
#define HESTRAN_BENCHMARK_JOIN(a, b) HESTRAN_BENCHMARK_JOIN2(a, b)
#define BENCHMARK(function)                                                                      \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* HESTRAN_BENCHMARK_JOIN(            \
        hestranBenchmark, __COUNTER__) = ::benchmark::internal::registerBenchmark(#function, function)
#define BENCHMARK_MAIN()                                                                         \
    int main(int argc, char** argv) { return ::benchmark::internal::runAll(argc, argv); }        \
    int main(int, char**)
