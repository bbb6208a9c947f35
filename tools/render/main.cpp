// hestran-render: runs a sound file (or the built-in demo beat) through the processor
// offline, exactly as a host would, and reports the meters.

#include "BlockRender.hpp"
#include "CommandLine.hpp"
#include "DemoBeat.hpp"
#include "FrameStreams.hpp"
#include "InputLength.hpp"
#include "Interruption.hpp"
#include "OfflineHost.hpp"
#include "OutputFormat.hpp"
#include "OutputSoundFile.hpp"
#include "ParamSpecs.hpp"
#include "PartialFile.hpp"
#include "PresetSettings.hpp"
#include "ProgressBar.hpp"
#include "ReadBack.hpp"
#include "SoundFile.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace quorvel;
using namespace quorvel::render;

namespace {

constexpr const char* kVersionText = "hestran-render 0.1.2 (Quorvel Hestran 0.1.2)\n";
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 384000;

int fail(const int exitCode, const std::string& message)
{
    std::fprintf(stderr, "hestran-render: %s\n", message.c_str());
    if (exitCode == kExitUsage)
        std::fprintf(stderr, "Try 'hestran-render --help' for more information.\n");
    return exitCode;
}

bool isSameFile(const std::string& first, const std::string& second)
{
    struct stat a = {}, b = {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

void printReport(const RenderRequest& request, const int format, const int sampleRate,
                 const uint32_t channels, const RenderReport& report)
{
    const std::string source = request.demo ? std::string("demo beat") : request.inputPath;
    std::printf("hestran-render: %s -> %s (%s, %d Hz, %s, %.2f s)\n", source.c_str(),
                request.outputPath.c_str(), describeFormat(format).c_str(), sampleRate,
                channels == 1 ? "mono" : "stereo",
                static_cast<double>(report.frames) / sampleRate);
    std::printf("  input peak       %7.2f dBFS\n", static_cast<double>(report.inputPeakDb));
    std::printf("  output peak      %7.2f dBFS\n", static_cast<double>(report.outputPeakDb));
    std::printf("  peak control     %7.2f dB reduction\n", static_cast<double>(report.peakReductionDb));
    std::printf("  low-end control  %7.2f dB reduction\n", static_cast<double>(report.lowReductionDb));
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
        std::fputs(kVersionText, stdout);
        return kExitSuccess;
    case CommandLine::Action::Fail:
        return fail(kExitUsage, commandLine.error);
    case CommandLine::Action::Render:
        break;
    }
    const RenderRequest& request = commandLine.request;
    watchInterruptions();

    const std::optional<int> container = containerForPath(request.outputPath);
    if (!container)
        return fail(kExitUsage, "cannot tell the output format from the name " + request.outputPath +
                                    ": use .wav, .flac, .aif, .aiff or .aifc");
    if (request.floatOutput && *container != SF_FORMAT_WAV)
        return fail(kExitUsage, "--float writes 32-bit float WAV: give the output a .wav name");
    if (!request.demo && isSameFile(request.inputPath, request.outputPath))
        return fail(kExitUsage, "the output " + request.outputPath +
                                    " is the input file; refusing to overwrite it");

    std::string error;
    PresetSettings preset;
    if (!request.presetPath.empty() && !loadPreset(request.presetPath, preset, error))
        return fail(kExitFailure, error);

    // The source: a file, or the demo beat rendered into memory.
    SoundFileHandle input;
    SF_INFO inputInfo = {};
    std::vector<float> demoSamples;
    if (request.demo)
    {
        demoSamples = makeDemoBeat();
        inputInfo.samplerate = kDemoSampleRate;
        inputInfo.channels = kDemoChannels;
        inputInfo.frames = kDemoFrames;
        inputInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    }
    else
    {
        input = openForReading(request.inputPath, inputInfo, error);
        if (!input)
            return fail(kExitFailure, error);
        if (inputInfo.channels != 1 && inputInfo.channels != 2)
            return fail(kExitFailure, request.inputPath + " has " + std::to_string(inputInfo.channels) +
                                          " channels; only mono and stereo files can be processed");
        if (inputInfo.samplerate < kLowestRate || inputInfo.samplerate > kHighestRate)
            return fail(kExitFailure, request.inputPath + " has a sample rate of " +
                                          std::to_string(inputInfo.samplerate) +
                                          " Hz; the supported rates are 8000 to 384000 Hz");
        const InputLength length = measureInput(request.inputPath, inputInfo);
        if (length.held < length.promised)
            return fail(kExitFailure, endsEarlyMessage(request.inputPath, length.promised, length.held,
                                                       inputInfo.samplerate));
    }
    const uint32_t channels = static_cast<uint32_t>(inputInfo.channels);
    const uint64_t promisedFrames = static_cast<uint64_t>(std::max<sf_count_t>(inputInfo.frames, 0));

    const int outputFormat = sizedFormat(chooseOutputFormat(*container, inputInfo.format, request.floatOutput,
                                                            inputInfo.samplerate, inputInfo.channels),
                                         inputInfo.channels, promisedFrames);
    if ((outputFormat & SF_FORMAT_TYPEMASK) == 0)
        return fail(kExitFailure, "cannot write " + request.outputPath + " at " +
                                      std::to_string(inputInfo.samplerate) + " Hz with " +
                                      std::to_string(channels) + " channels in that format");
    const std::string tooLarge = sizeProblem(outputFormat, inputInfo.channels, promisedFrames,
                                             request.outputPath);
    if (!tooLarge.empty())
        return fail(kExitFailure, tooLarge);

    OfflineHost host(inputInfo.samplerate, request.blockFrames);
    setUpHost(host, request, request.presetPath.empty() ? nullptr : &preset, channels);

    PartialFile partial(request.outputPath);
    if (!partial.create(error))
        return fail(kExitFailure, error);
    OutputSoundFile output(partial.descriptor(), request.outputPath);
    if (!output.open(outputFormat, inputInfo.samplerate, inputInfo.channels, error))
        return fail(kExitFailure, error);
    output.copyStrings(input.get());

    const std::string sourceName = request.demo ? std::string("the demo beat") : request.inputPath;
    SoundFileSource fileSource(input.get(), sourceName);
    MemorySource memorySource(demoSamples, channels);
    FrameSource& source = request.demo ? static_cast<FrameSource&>(memorySource) : fileSource;
    ProgressBar progress(promisedFrames, inputInfo.samplerate);

    RenderReport report;
    if (!renderBlocks(host, source, output, request.blockFrames, progress, report, error))
    {
        progress.finish();
        return fail(kExitFailure, error);
    }
    if (report.frames < promisedFrames)
        return fail(kExitFailure, endsEarlyMessage(sourceName, promisedFrames, report.frames,
                                                   inputInfo.samplerate));

    // Nothing replaces the old file until the new one is on the disk and reads back whole.
    int formatWritten = outputFormat;
    const WrittenFile expected = {outputFormat, inputInfo.samplerate, inputInfo.channels, report.frames};
    if (!output.close(error) || !partial.makeDurable(error) ||
        !readBack(partial.descriptor(), expected, request.outputPath, formatWritten, error) ||
        !partial.commit(error))
        return fail(kExitFailure, error);

    printReport(request, formatWritten, inputInfo.samplerate, channels, report);
    return kExitSuccess;
}
