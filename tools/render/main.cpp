// hestran-render: runs sound files (or the built-in demo beat) through the processor
// offline, exactly as a host would, and reports the meters.

#include "plugin/Identity.hpp"
#include "tools/render/BatchRender.hpp"
#include "tools/render/CommandLine.hpp"
#include "tools/render/Interruption.hpp"
#include "tools/render/PresetSettings.hpp"
#include "tools/render/ProgressBar.hpp"
#include "tools/render/RenderFile.hpp"
#include "tools/render/ReportText.hpp"
#include "tools/render/RunClashes.hpp"
#include "tools/render/RunReport.hpp"
#include "tools/render/SettingsText.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace quorvel;
using namespace quorvel::render;

namespace {

// The macros must expand to string literals, because the pieces are joined at compile time.
constexpr const char* kVersionLine =
    "hestran-render " HESTRAN_VERSION_TEXT " (" HESTRAN_PLUGIN_NAME " " HESTRAN_VERSION_TEXT ")\n";

// Returns the code it was given, so a caller can report and leave in one statement. Only usage
// errors add the hint about --help.
int fail(const int exitCode, const std::string& message)
{
    std::fprintf(stderr, "hestran-render: %s\n", message.c_str());
    if (exitCode == kExitUsage)
        std::fprintf(stderr, "Try 'hestran-render --help' for more information.\n");
    return exitCode;
}

// The single file's bar, made once the file's length is known, which is also when the file
// has passed every check: the line saying what is applied comes just before the render.
class SingleProgress final : public FileProgress
{
public:
    explicit SingleProgress(std::string settingsLine) : fSettingsLine(std::move(settingsLine)) {}

    void start(const uint64_t frames, const int sampleRate) override
    {
        std::printf("hestran-render: %s\n", fSettingsLine.c_str());
        // Stdout may be buffered when it is not a terminal; flushing puts the line out before the
        // render begins.
        std::fflush(stdout);
        // The bar also gets the length in seconds: 441000 frames at 44100 Hz give 10.0. The cast
        // keeps the fraction that integer division would drop.
        fBar = std::make_unique<ProgressBar>(frames, static_cast<double>(frames) / sampleRate);
    }
    void framesDone(const uint64_t frames) override
    {
        // There is no bar until start has run, so an earlier call does nothing; finish has the
        // same guard.
        if (fBar)
            fBar->update(frames);
    }
    void finish() override
    {
        if (fBar)
            fBar->finish();
    }

private:
    std::string fSettingsLine;
    std::unique_ptr<ProgressBar> fBar;
};

void warn(const std::string& message)
{
    std::fprintf(stderr, "hestran-render: %s\n", message.c_str());
}

} // namespace

int main(const int argc, const char* const* argv)
{
    const CommandLine commandLine = parseCommandLine(argc, argv);
    switch (commandLine.action)
    {
    case CommandLine::Action::ShowHelp:
        std::fputs(usageText().c_str(), stdout);
        return kExitSuccess;
    case CommandLine::Action::ShowVersion:
        std::fputs(kVersionLine, stdout);
        return kExitSuccess;
    case CommandLine::Action::Fail:
        return fail(kExitUsage, commandLine.error);
    case CommandLine::Action::Render:
        break;
    }
    const RenderRequest& request = commandLine.request;
    watchInterruptions();

    const bool batch = !request.outDir.empty();
    // The demo reads no file, so its job carries an empty input path, which the clash checks skip.
    const FileJob job{request.demo ? std::string() : request.inputPath, request.outputPath};
    // Each check runs only while the ones before it found nothing, so the user gets one problem at
    // a time, before the preset is loaded.
    if (!batch)
    {
        std::string problem = checkNames(request, job);
        // A dry run skips the output check, and the report check below is told that no outputs are
        // written.
        if (problem.empty() && !request.dryRun)
            problem = findClash({job}, request.presetPath);
        if (problem.empty() && !request.reportPath.empty())
            problem = findReportClash({job}, request.presetPath, request.reportPath, !request.dryRun);
        if (!problem.empty())
            return fail(kExitUsage, problem);
    }

    std::string error;
    PresetSettings preset;
    if (!request.presetPath.empty() && !loadPreset(request.presetPath, preset, error))
        return fail(kExitFailure, error);
    // A null pointer, not an empty PresetSettings, stands for a run without a preset. The pointer
    // refers to a local of main, so it stays valid for the whole render.
    const PresetSettings* const presetInUse = request.presetPath.empty() ? nullptr : &preset;
    for (const std::string& notice : commandLine.notices)
        warn(notice);
    // An empty warning means the preset set at least one control.
    if (presetInUse != nullptr && !presetWarning(request, preset).empty())
        warn(presetWarning(request, preset));

    // A batch leaves here; everything below deals with a single file.
    if (batch)
        return renderBatch(request, presetInUse);

    // A steady clock, so a change of the system time during the render cannot distort the wall
    // time.
    const auto started = std::chrono::steady_clock::now();
    SingleProgress progress(describeSettings(request, presetInUse));
    const FileOutcome outcome = renderFile(request, presetInUse, job, progress);
    int exitCode = outcome.exitCode;
    // The result of fail is dropped because exitCode already holds the same value; the run goes on
    // so that a requested report can still record the failure.
    if (exitCode != kExitSuccess)
        fail(exitCode, outcome.error);
    else if (outcome.kind == FileOutcome::Kind::Skipped)
        std::fputs(batchLine(job, outcome).c_str(), stdout);
    else
    {
        std::fputs(reportLines(job, outcome).c_str(), stdout);
        if (outcome.replacedExisting)
            std::printf("hestran-render: %s\n", describeReplaced(job).c_str());
    }
    std::fflush(stdout);
    // Reached after a failed or skipped file too, so the report covers those outcomes as well.
    if (!request.reportPath.empty())
    {
        BatchTally tally;
        // An outcome has one kind, so at most one of these three counts is 1.
        tally.rendered = outcome.kind == FileOutcome::Kind::Rendered ? 1 : 0;
        tally.failed = outcome.kind == FileOutcome::Kind::Failed ? 1 : 0;
        tally.skipped = outcome.kind == FileOutcome::Kind::Skipped ? 1 : 0;
        // Only a rendered file adds audio time: 96000 frames at 48000 Hz count as 2.0 s. Otherwise
        // the total stays 0 and the sample rate is not used as a divisor.
        if (tally.rendered == 1)
            tally.audioSeconds = static_cast<double>(outcome.report.frames) / outcome.sampleRate;
        tally.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const RunReportRequest report{request.reportPath, describeSettings(request, presetInUse), request.dryRun};
        // A report that cannot be written makes the run fail even when the render itself
        // succeeded.
        if (!writeRunReport(report, {{job, outcome}}, tally, error))
            exitCode = fail(kExitFailure, error);
    }
    return exitCode;
}
