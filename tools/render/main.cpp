// hestran-render: runs a sound file (or the built-in demo beat) through the processor
// offline, exactly as a host would, and reports the meters.

#include "BlockRender.hpp"
#include "CommandLine.hpp"
#include "DemoBeat.hpp"
#include "FrameStreams.hpp"
#include "OfflineHost.hpp"
#include "OutputFormat.hpp"
#include "ParamSpecs.hpp"
#include "PartialFile.hpp"
#include "ProgressBar.hpp"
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

void applySettings(OfflineHost& host, const RenderRequest& request)
{
    if (request.program)
        host.loadProgram(*request.program);
    for (const ParameterSetting& setting : request.settings)
        host.setParameter(setting.index, setting.value);
}

// Normally the settings are in force from the first sample. A live host (and so a DAW's
// own export) activates first and sends the values with the first block, which the engine
// then glides to; --glide reproduces that, sample for sample.
void setUpHost(OfflineHost& host, const RenderRequest& request, const uint32_t channels)
{
    host.setChannels(channels);
    if (!request.glide)
        applySettings(host, request);
    host.activate();
    if (request.glide)
        applySettings(host, request);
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

    const std::optional<int> container = containerForPath(request.outputPath);
    if (!container)
        return fail(kExitUsage, "cannot tell the output format from the name " + request.outputPath +
                                    ": use .wav, .flac, .aif or .aiff");
    if (request.floatOutput && *container != SF_FORMAT_WAV)
        return fail(kExitUsage, "--float writes 32-bit float WAV: give the output a .wav name");
    if (!request.demo && isSameFile(request.inputPath, request.outputPath))
        return fail(kExitUsage, "the output " + request.outputPath +
                                    " is the input file; refusing to overwrite it");

    // The source: a file, or the demo beat rendered into memory.
    std::string error;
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
    }
    const uint32_t channels = static_cast<uint32_t>(inputInfo.channels);

    const int outputFormat = chooseOutputFormat(*container, inputInfo.format, request.floatOutput,
                                                inputInfo.samplerate, inputInfo.channels);
    if (outputFormat == 0)
        return fail(kExitFailure, "cannot write " + request.outputPath + " at " +
                                      std::to_string(inputInfo.samplerate) + " Hz with " +
                                      std::to_string(channels) + " channels in that format");

    OfflineHost host(inputInfo.samplerate, request.blockFrames);
    setUpHost(host, request, channels);

    PartialFile partial(request.outputPath);
    if (!partial.create(error))
        return fail(kExitFailure, error);
    SoundFileHandle output = openForWriting(partial.releaseDescriptor(), outputFormat,
                                            inputInfo.samplerate, inputInfo.channels,
                                            request.outputPath, error);
    if (!output)
        return fail(kExitFailure, error);

    SoundFileSource fileSource(input.get());
    MemorySource memorySource(demoSamples, channels);
    FrameSource& source = request.demo ? static_cast<FrameSource&>(memorySource) : fileSource;
    SoundFileSink sink(output.get());
    ProgressBar progress(static_cast<uint64_t>(std::max<sf_count_t>(inputInfo.frames, 0)),
                         inputInfo.samplerate);

    RenderReport report;
    if (!renderBlocks(host, source, sink, request.blockFrames, progress, report, error))
    {
        progress.finish();
        const std::string what = request.demo ? request.outputPath : request.inputPath;
        return fail(kExitFailure, error + " (" + what + ")");
    }
    if (!finishWriting(output, request.outputPath, error) || !partial.commit(error))
        return fail(kExitFailure, error);

    printReport(request, outputFormat, inputInfo.samplerate, channels, report);
    return kExitSuccess;
}
