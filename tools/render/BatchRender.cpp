#include "tools/render/BatchRender.hpp"

#include "tools/render/Interruption.hpp"
#include "tools/render/OutputFolder.hpp"
#include "tools/render/RenderFile.hpp"
#include "tools/render/RunClashes.hpp"
#include "tools/render/SoundFile.hpp"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace quorvel::render {

namespace {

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

    void start(uint64_t, int sampleRate) override { fStep = static_cast<uint64_t>(sampleRate) / 4; }
    void framesDone(const uint64_t frames) override
    {
        if (frames - fPassed >= fStep)
        {
            fBatch.add(frames - fPassed);
            fPassed = frames;
        }
    }
    void finish() override {}
    // What was rendered but not yet passed on, and the part of the file's length never
    // rendered (it failed), so the bar still ends at 100 %.
    void settle(const uint64_t expected)
    {
        if (expected > fPassed)
            fBatch.add(expected - fPassed);
        fPassed = expected;
    }

private:
    BatchProgress& fBatch;
    uint64_t fStep = 1;
    uint64_t fPassed = 0;
};

std::string reportLine(const FileJob& job, const FileOutcome& outcome)
{
    char numbers[200];
    std::snprintf(numbers, sizeof(numbers),
                  ": input peak %.2f dBFS, output peak %.2f dBFS, peak control %.2f dB, low-end control %.2f dB",
                  static_cast<double>(outcome.report.inputPeakDb), static_cast<double>(outcome.report.outputPeakDb),
                  static_cast<double>(outcome.report.peakReductionDb),
                  static_cast<double>(outcome.report.lowReductionDb));
    return "hestran-render: " + describeRender(job, outcome) + numbers + "\n";
}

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
    bool createFolder = false;
    const std::string folderProblem = checkOutputFolder(request.outDir, createFolder);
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
    const std::string clash = findClash(jobs, request.presetPath);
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

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(jobs.size(), request.jobs != 0 ? request.jobs : std::min(cores, kMostJobs));
    setInterruptedText("hestran-render: interrupted; the files still in progress were not written\n");

    BatchProgress progress(totalFrames, totalSeconds);
    std::atomic<size_t> next{0};
    std::atomic<size_t> failed{0};
    auto work = [&]() {
        for (size_t index = next++; index < jobs.size(); index = next++)
        {
            FileShare share(progress);
            const FileOutcome outcome = renderFile(request, preset, jobs[index], share);
            share.settle(lengths[index]);
            if (outcome.skipped)
                progress.print(stdout, "hestran-render: " + describeSkip(jobs[index]) + "\n");
            else if (outcome.exitCode == kExitSuccess)
            {
                progress.print(stdout, reportLine(jobs[index], outcome));
                if (outcome.replacedExisting)
                    progress.print(stdout, "hestran-render: " + describeReplaced(jobs[index]) + "\n");
            }
            else
            {
                ++failed;
                progress.print(stderr, "hestran-render: " + outcome.error + "\n");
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

    if (failed > 0)
    {
        std::fprintf(stderr, "hestran-render: %zu of %zu files failed; the others were rendered\n",
                     failed.load(), jobs.size());
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace quorvel::render
