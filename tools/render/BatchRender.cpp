#include "tools/render/BatchRender.hpp"

#include "tools/render/Interruption.hpp"
#include "tools/render/OutputFolder.hpp"
#include "tools/render/ProcessorCores.hpp"
#include "tools/render/RenderFile.hpp"
#include "tools/render/ReportText.hpp"
#include "tools/render/RunClashes.hpp"
#include "tools/render/RunReport.hpp"
#include "tools/render/SettingsText.hpp"
#include "tools/render/SoundFile.hpp"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace quorvel::render {

namespace {

// A path without a slash comes back whole: "beats/a.wav" and "a.wav" both give "a.wav".
std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a file is where the output's links lead, as its render will find it.
bool fileExists(const std::string& path)
{
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "hestran-render: %s\nTry 'hestran-render --help' for more information.\n",
                 message.c_str());
    return kExitUsage;
}

// The batch's one bar: every file's frames count towards it; report lines go above it.
class BatchProgress
{
public:
    BatchProgress(const uint64_t totalFrames, const double totalSeconds) : fBar(totalFrames, totalSeconds) {}

    void add(const uint64_t frames)
    {
        // Sum and redraw stay under one lock, so the bar cannot be handed an older total after a
        // newer one.
        const std::lock_guard<std::mutex> lock(fLock);
        fDone += frames;
        fBar.update(fDone);
    }

    void print(std::FILE* const stream, const std::string& line)
    {
        const std::lock_guard<std::mutex> lock(fLock);
        fBar.printAbove(stream, line);
    }

    void finish()
    {
        const std::lock_guard<std::mutex> lock(fLock);
        fBar.finish();
    }

private:
    std::mutex fLock;
    ProgressBar fBar;
    uint64_t fDone = 0;
};

// One file's share of the batch bar. Frames are passed on in steps, so the workers do not
// meet at the lock every block.
class FileShare final : public FileProgress
{
public:
    explicit FileShare(BatchProgress& batch) : fBatch(batch) {}

    // A quarter of a second per step: at 48000 Hz that is 12000 frames, so with 512-frame blocks
    // the first pass to the batch comes at 12288.
    void start(uint64_t, int sampleRate) override { fStep = static_cast<uint64_t>(sampleRate) / 4; }
    void framesDone(const uint64_t frames) override
    {
        // frames is the running total of this file, not an increment. It must not fall below
        // fPassed, because the unsigned difference would wrap.
        if (frames - fPassed >= fStep)
        {
            fBatch.add(frames - fPassed);
            fPassed = frames;
        }
    }
    // One file's end must not end the bar; renderBatch finishes it after all workers have been
    // joined.
    void finish() override {}
    // What was rendered but not yet passed on, and the part of the file's length never
    // rendered (it failed), so the bar still ends at 100 %.
    void settle(const uint64_t expected)
    {
        // With 100000 frames expected and 96000 passed on, the last 4000 are added here. The
        // comparison also keeps the unsigned subtraction from wrapping when more was passed on
        // than the header promised.
        if (expected > fPassed)
            fBatch.add(expected - fPassed);
        fPassed = expected;
    }

private:
    BatchProgress& fBatch;
    uint64_t fStep = 1;
    uint64_t fPassed = 0;
};

// The frames and seconds a file's header promises; nothing for a file that does not open
// (its render will say why).
std::pair<uint64_t, double> lengthOf(const std::string& path)
{
    SF_INFO info = {};
    if (!openQuietly(path, info))
        return {0, 0.0};
    if (info.frames <= 0 || info.samplerate <= 0)
        return {0, 0.0};
    return {static_cast<uint64_t>(info.frames), static_cast<double>(info.frames) / info.samplerate};
}

} // namespace

int renderBatch(const RenderRequest& request, const PresetSettings* const preset)
{
    const auto started = std::chrono::steady_clock::now();
    // A dry run writes into no folder: whether one could be made or written does not matter.
    bool createFolder = false;
    const std::string folderProblem = request.dryRun ? std::string() : checkOutputFolder(request.outDir, createFolder);
    if (!folderProblem.empty())
        return usageError(folderProblem);

    std::vector<FileJob> jobs;
    std::map<std::string, std::string> firstWithName;
    const std::string outDir = request.outDir.back() == '/' ? request.outDir : request.outDir + "/";
    for (const std::string& input : request.batchInputs)
    {
        const std::string name = nameOf(input);
        const auto [earlier, added] = firstWithName.emplace(name, input);
        if (!added)
            return usageError("two inputs have the name " + name + " (" + earlier->second + " and " + input +
                              "): their outputs in " + request.outDir + " would be the same file");
        FileJob job{input, outDir + name};
        const std::string problem = checkNames(request, job);
        if (!problem.empty())
            return usageError(problem);
        jobs.push_back(std::move(job));
    }
    std::string clash = request.dryRun ? std::string() : findClash(jobs, request.presetPath);
    if (clash.empty() && !request.reportPath.empty())
        clash = findReportClash(jobs, request.presetPath, request.reportPath, !request.dryRun);
    if (!clash.empty())
        return usageError(clash);

    // Only now that the whole batch passed its checks.
    if (createFolder)
    {
        std::string error;
        if (!createOutputFolder(request.outDir, error))
        {
            std::fprintf(stderr, "hestran-render: %s\n", error.c_str());
            return kExitFailure;
        }
        std::printf("hestran-render: created the output folder %s\n", request.outDir.c_str());
        std::fflush(stdout);
    }

    uint64_t totalFrames = 0;
    double totalSeconds = 0.0;
    std::vector<uint64_t> lengths;
    for (const FileJob& job : jobs)
    {
        // A file that --no-overwrite will skip adds nothing to the bar.
        const auto [frames, seconds] = request.noOverwrite && fileExists(job.outputPath)
                                           ? std::pair<uint64_t, double>{0, 0.0}
                                           : lengthOf(job.inputPath);
        lengths.push_back(frames);
        totalFrames += frames;
        totalSeconds += seconds;
    }

    const unsigned cores = std::min(usableCores(), kMostJobs);
    const size_t workers = std::min<size_t>(jobs.size(), request.jobs != 0 ? request.jobs : cores);
    setInterruptedText("hestran-render: interrupted; the files still in progress were not written\n");

    std::printf("hestran-render: %s; %zu %s, %zu at a time\n", describeSettings(request, preset).c_str(), jobs.size(),
                jobs.size() == 1 ? "file" : "files", workers);
    std::fflush(stdout);

    BatchProgress progress(totalFrames, totalSeconds);
    std::mutex tallyLock;
    BatchTally tally;
    std::vector<FileRecord> records(jobs.size());  // each written by the worker of its file
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t index = next++; index < jobs.size(); index = next++)
        {
            FileShare share(progress);
            const FileOutcome outcome = renderFile(request, preset, jobs[index], share);
            share.settle(lengths[index]);
            const bool failed = outcome.kind == FileOutcome::Kind::Failed;
            progress.print(failed ? stderr : stdout, batchLine(jobs[index], outcome));
            if (outcome.replacedExisting)
                progress.print(stdout, "hestran-render: " + describeReplaced(jobs[index]) + "\n");
            records[index] = {jobs[index], outcome};
            const std::lock_guard<std::mutex> lock(tallyLock);
            switch (outcome.kind)
            {
            case FileOutcome::Kind::Rendered:
                ++tally.rendered;
                tally.audioSeconds += static_cast<double>(outcome.report.frames) / outcome.sampleRate;
                break;
            case FileOutcome::Kind::Failed:
                ++tally.failed;
                break;
            case FileOutcome::Kind::Skipped:
                ++tally.skipped;
                break;
            }
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    progress.finish();

    tally.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The summary goes with the failures when there are any: it says why the status is 1.
    std::fputs(batchSummary(tally).c_str(), tally.failed > 0 ? stderr : stdout);
    std::fflush(stdout);
    // Written last, so it holds every file; a report that fails leaves the renders alone.
    if (!request.reportPath.empty())
    {
        std::string error;
        const RunReportRequest report{request.reportPath, describeSettings(request, preset), request.dryRun};
        if (!writeRunReport(report, records, tally, error))
        {
            std::fprintf(stderr, "hestran-render: %s\n", error.c_str());
            return kExitFailure;
        }
    }
    return tally.failed > 0 ? kExitFailure : kExitSuccess;
}

} // namespace quorvel::render
