/*
 * Renders one job, an input file or the demo beat, through an offline host and reports the result
 * as a FileOutcome. renderFile first refuses what it can without rendering: the landing, the
 * input's channels, rate and length, the output's format and size. Then a dry run sends the frames
 * to a sink that drops them, while a real run writes to a PartialFile that takes the output's name
 * only after being read back. checkNames must have accepted the job beforehand, because renderFile
 * uses the container from the output name without testing that there is one.
 */
#include "tools/render/RenderFile.hpp"

#include "tools/host/OfflineHost.hpp"
#include "tools/render/DemoBeat.hpp"
#include "tools/render/FrameStreams.hpp"
#include "tools/render/InputLength.hpp"
#include "tools/render/OutputFormat.hpp"
#include "tools/render/OutputLanding.hpp"
#include "tools/render/OutputSoundFile.hpp"
#include "tools/render/PartialFile.hpp"
#include "tools/render/ReadBack.hpp"
#include "tools/render/SoundFile.hpp"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quorvel::render {

namespace {

// Both ends are allowed. The message in renderFile spells these numbers out, so a change here
// needs one there.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 384000;

// The order decides what wins: the preset goes first, then the program, then the single settings,
// which therefore land on top of whatever the other two left.
void applySettings(OfflineHost& host, const RenderRequest& request, const PresetSettings* preset)
{
    std::string ignored;  // the block was read once already when the preset was loaded
    if (preset != nullptr)
        applyPreset(host, *preset, request.presetPath, ignored);
    if (request.program)
        host.loadProgram(*request.program);
    for (const ParameterSetting& setting : request.settings)
        host.setParameter(setting.index, setting.value);
}

// Normally the settings are in force from the first sample. A live host (and so a DAW's
// own export) activates first and sends the values with the first block, which the engine
// then glides to; --glide reproduces that, sample for sample.
void setUpHost(OfflineHost& host, const RenderRequest& request, const PresetSettings* preset,
               const uint32_t channels)
{
    host.setChannels(channels);
    if (!request.glide)
        applySettings(host, request, preset);
    host.activate();
    if (request.glide)
        applySettings(host, request, preset);
}

// The failed returns of renderFile go through here, which keeps the kind, the exit code and the
// message together.
FileOutcome failure(std::string message)
{
    FileOutcome outcome;
    outcome.kind = FileOutcome::Kind::Failed;
    outcome.exitCode = kExitFailure;
    outcome.error = std::move(message);
    return outcome;
}

// Where a dry run's frames go.
class DiscardingSink final : public FrameSink
{
public:
    // Reports success, so that renderBlocks goes through the whole source and fills the report and
    // the meters although nothing is kept.
    bool write(const float*, int64_t) override { return true; }
    std::string failure() const override { return {}; }
};

// Whether anything is at the path, a link that leads nowhere included.
bool pathExists(const std::string& path)
{
    struct stat status = {};
    // Any failure of lstat reads as "nothing there", a folder that may not be searched included.
    return ::lstat(path.c_str(), &status) == 0;
}

// Clears the progress line whichever way the render ends.
struct ProgressFinisher
{
    // Held by reference, so the progress object must outlive the render.
    FileProgress& progress;
    ~ProgressFinisher() { progress.finish(); }
};

} // namespace

// An empty string means the names are fine. With --float, "take.wav" passes and "take.flac" is
// refused.
std::string checkNames(const RenderRequest& request, const FileJob& job)
{
    const std::optional<int> container = containerForPath(job.outputPath);
    if (!container)
        return "cannot tell the output format from the name " + job.outputPath +
               ": use .wav, .flac, .aif, .aiff or .aifc";
    if (request.floatOutput && *container != SF_FORMAT_WAV)
        return "--float writes 32-bit float WAV: give the output a .wav name";
    return {};
}

FileOutcome renderFile(const RenderRequest& request, const PresetSettings* preset, const FileJob& job,
                       FileProgress& progress)
{
    // Declared first and so destroyed last: the line is cleared after the output objects below are
    // gone, on every return.
    const ProgressFinisher finisher{progress};
    const bool demo = job.inputPath.empty();
    const int container = *containerForPath(job.outputPath);

    // What the output would replace, before any work is done for it. A dry run writes
    // nothing, so only --no-overwrite's skip (what the real run would do) applies to it.
    std::string error;
    OutputLanding landing;
    if (request.dryRun)
        landing.exists = pathExists(job.outputPath);
    else if (!findLanding(job.outputPath, landing, error))
        return failure(error);
    // Tested before replaceProblem, so with --no-overwrite an existing file that could not be
    // replaced is a skip and not a failure.
    if (request.noOverwrite && landing.exists)
    {
        FileOutcome skipped;
        skipped.kind = FileOutcome::Kind::Skipped;
        skipped.error = job.outputPath + " already exists";
        return skipped;
    }
    const std::string problem = request.dryRun ? std::string() : replaceProblem(job.outputPath, landing);
    if (!problem.empty())
        return failure(problem);

    // The source: a file, or the demo beat rendered into memory.
    SoundFileHandle input;
    // Filled by openForReading or, for the demo, by hand; everything below takes rate, channels
    // and length from here without asking which source it is.
    SF_INFO inputInfo = {};
    std::vector<float> demoSamples;
    if (demo)
    {
        demoSamples = makeDemoBeat();
        inputInfo.samplerate = kDemoSampleRate;
        inputInfo.channels = kDemoChannels;
        inputInfo.frames = kDemoFrames;
        inputInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    }
    else
    {
        input = openForReading(job.inputPath, inputInfo, error);
        if (!input)
            return failure(error);
        if (inputInfo.channels != 1 && inputInfo.channels != 2)
            return failure(job.inputPath + " has " + std::to_string(inputInfo.channels) +
                           " channels; only mono and stereo files can be processed");
        if (inputInfo.samplerate < kLowestRate || inputInfo.samplerate > kHighestRate)
            return failure(job.inputPath + " has a sample rate of " + std::to_string(inputInfo.samplerate) +
                           " Hz; the supported rates are 8000 to 384000 Hz");
        // A header that promises 48000 frames over data for 30000 is refused here, before the host
        // is set up or an output file is created.
        const InputLength length = measureInput(job.inputPath, inputInfo);
        if (length.held < length.promised)
            return failure(endsEarlyMessage(job.inputPath, length.promised, length.held, inputInfo.samplerate));
    }
    const uint32_t channels = static_cast<uint32_t>(inputInfo.channels);
    // A negative count becomes 0 before the cast; -1 would otherwise turn into a huge number that
    // no render could reach.
    const uint64_t promisedFrames = static_cast<uint64_t>(std::max<sf_count_t>(inputInfo.frames, 0));

    const int outputFormat = sizedFormat(chooseOutputFormat(container, inputInfo.format, request.floatOutput,
                                                            inputInfo.samplerate, inputInfo.channels),
                                         inputInfo.channels, promisedFrames);
    if (!request.dryRun)
    {
        // Format 0 stands for no usable format. A dry run passes over this check and the size
        // check, as it writes no file.
        if (outputFormat == 0)
            return failure("cannot write " + job.outputPath + " at " + std::to_string(inputInfo.samplerate) +
                           " Hz with " + std::to_string(channels) + " channels in that format");
        const std::string tooLarge = sizeProblem(outputFormat, inputInfo.channels, promisedFrames, job.outputPath);
        if (!tooLarge.empty())
            return failure(tooLarge);
    }

    OfflineHost host(inputInfo.samplerate, request.blockFrames);
    setUpHost(host, request, preset, channels);
    LoudnessMeters meters(channels, inputInfo.samplerate, request.blockFrames, !request.reportPath.empty());

    const std::string sourceName = demo ? std::string("the demo beat") : job.inputPath;
    // Both sources are built but only one is read: for the demo, fileSource gets a handle that was
    // never opened, and for a file, memorySource gets an empty vector.
    SoundFileSource fileSource(input.get(), sourceName);
    MemorySource memorySource(demoSamples, channels);
    // The cast gives both arms of the conditional one type; the two classes do not convert to each
    // other.
    FrameSource& source = demo ? static_cast<FrameSource&>(memorySource) : fileSource;
    FileOutcome outcome;

    if (request.dryRun)
    {
        DiscardingSink nowhere;
        progress.start(promisedFrames, inputInfo.samplerate);
        if (!renderBlocks(host, source, nowhere, request.blockFrames, progress, outcome.report, error, &meters))
            return failure(error);
        // renderBlocks can succeed on a source that ran out early, so the count is compared as
        // well: 47000 frames of a promised 48000 is a failure.
        if (outcome.report.frames < promisedFrames)
            return failure(endsEarlyMessage(sourceName, promisedFrames, outcome.report.frames, inputInfo.samplerate));
        outcome.written = false;
        outcome.format = outputFormat;
        outcome.sampleRate = inputInfo.samplerate;
        outcome.channels = channels;
        return outcome;
    }

    // Keep covers the time since the landing was looked up: if a file has taken the name during
    // the render, commit fails and does not replace it.
    PartialFile partial(job.outputPath, PartialFile::Temporary::Unnamed,
                        request.noOverwrite ? PartialFile::Existing::Keep : PartialFile::Existing::Replace);
    if (!partial.create(error))
        return failure(error);
    // Declared after partial and so destroyed before it, while the descriptor it writes to is
    // still open. On the early returns below, partial's destructor then removes the temporary
    // file.
    OutputSoundFile output(partial.descriptor(), job.outputPath);
    if (!output.open(outputFormat, inputInfo.samplerate, inputInfo.channels, error))
        return failure(error);
    output.copyStrings(input.get());
    progress.start(promisedFrames, inputInfo.samplerate);

    if (!renderBlocks(host, source, output, request.blockFrames, progress, outcome.report, error, &meters))
        return failure(error);
    if (outcome.report.frames < promisedFrames)
        return failure(endsEarlyMessage(sourceName, promisedFrames, outcome.report.frames, inputInfo.samplerate));

    // Nothing replaces the old file until the new one is on the disk and reads back whole.
    outcome.format = outputFormat;
    // Expects the frames that were rendered, not those promised; the test above rules out only a
    // shortfall, so there may be more.
    const WrittenFile expected = {outputFormat, inputInfo.samplerate, inputInfo.channels, outcome.report.frames};
    // The || chain fixes the order, since each step runs only when the one before it succeeded:
    // finish the sound file, force it to disk, read it back, then give it its name. readBack also
    // puts the format it found into outcome.format, which describeRender later prints.
    if (!output.close(error) || !partial.makeDurable(error) ||
        !readBack(partial.descriptor(), expected, job.outputPath, outcome.format, error) ||
        !partial.commit(error))
        return failure(error);

    outcome.sampleRate = inputInfo.samplerate;
    outcome.channels = channels;
    // Has its meaning only after commit, so it is asked for last.
    outcome.replacedExisting = partial.replacedExisting();
    return outcome;
}

std::string describeRender(const FileJob& job, const FileOutcome& outcome)
{
    const std::string source = job.inputPath.empty() ? std::string("demo beat") : job.inputPath;
    char details[160];
    std::snprintf(details, sizeof(details), " (%s, %d Hz, %s, %.2f s)", describeFormat(outcome.format).c_str(),
                  outcome.sampleRate, outcome.channels == 1 ? "mono" : "stereo",
                  static_cast<double>(outcome.report.frames) / outcome.sampleRate);
    // Overwrites the text from above, leaving out the format because no file holds it.
    if (!outcome.written)
        std::snprintf(details, sizeof(details), " (dry run, nothing written; %d Hz, %s, %.2f s)", outcome.sampleRate,
                      outcome.channels == 1 ? "mono" : "stereo",
                      static_cast<double>(outcome.report.frames) / outcome.sampleRate);
    return source + " -> " + job.outputPath + details;
}

// Checks nothing itself, so it fits only an outcome whose replacedExisting is true.
std::string describeReplaced(const FileJob& job)
{
    return "replaced the file that was at " + job.outputPath;
}

} // namespace quorvel::render
