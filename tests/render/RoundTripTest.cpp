// Files through the program equal the same samples through the offline host directly,
// in every container and sample format the program writes.
#include "plugin/ParamSpecs.hpp"
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

// Renders generated signals twice, once through the program with files on disk and once through
// renderDirectly in memory, and compares the samples. Float output must match exactly, while
// integer output may differ by one step of its sample format. The direct call has to repeat what
// the command line says, including block size, program and order of settings, or the two results
// part. The bypass test instead compares the output with its own input, and the last test checks
// only the format and length of a FLAC result.
TEST(RenderRoundTrip, FloatWavEqualsTheHostSampleForSample)
{
    TempFolder folder;
    const int rate = 44100;
    // Three seconds are 132300 frames, exactly 441 blocks of 300; the extra 77 frames make the
    // last block a short one.
    const std::vector<float> signal = makeTestSignal(3 * rate + 77, 2, rate);
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, signal);

    // The program first, then the settings in order (low twice: the last one counts).
    const RunResult run = runRender({folder.path("in.wav"), folder.path("out.wav"), "--program", "03",
                                     "--set", "low=10", "--set", "output=-3.5", "--set", "low=70",
                                     "--block", "300"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const Sound out = readSound(folder.path("out.wav"));
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.info.samplerate, rate);
    // This mirrors the command line: the same block size, program 03 by its zero-based index 2,
    // and the settings in the same order with low given twice.
    const std::vector<float> expected = renderDirectly(
        signal, 2, rate, 300, 2, {{kParamLow, 10.0f}, {kParamOutput, -3.5f}, {kParamLow, 70.0f}});
    ASSERT_EQ(out.samples.size(), expected.size());
    EXPECT_EQ(out.samples, expected);
    // The processing did something: this is not a copy of the input.
    EXPECT_NE(out.samples, signal);
}

TEST(RenderRoundTrip, BypassSwitchedOnDuringTheRenderNullsAgainstTheInput)
{
    // A producer's null test: the bypass automated on while the beat plays, then the
    // rendered file minus the input is silence once the 25 ms crossfade is over.
    TempFolder folder;
    const int rate = 48000;
    const std::vector<float> signal = makeTestSignal(2 * rate, 2, rate);
    writeSound(folder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, signal);

    // --glide starts the render from the defaults, with bypass off, so that bypass=1 takes effect
    // while the sound is running. Without it the whole output would be dry.
    const RunResult run = runRender({folder.path("in.wav"), folder.path("out.wav"), "--set", "bypass=1", "--glide", "--float"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.path("out.wav"));
    ASSERT_EQ(out.samples.size(), signal.size());
    EXPECT_NE(out.samples[1], signal[1]) << "the render starts processed";
    float largestDifference = 0.0f;
    // The samples are interleaved, so 2 * 48000 is the first sample of frame 48000, one second in.
    // The crossfade takes 25 ms, or 1200 frames, and is long over by then.
    for (size_t i = 2 * static_cast<size_t>(rate); i < signal.size(); ++i)
        largestDifference = std::max(largestDifference, std::fabs(out.samples[i] - signal[i]));
    EXPECT_EQ(largestDifference, 0.0f) << "after the first second";
}

TEST(RenderRoundTrip, MonoFileGivesOneProcessedChannel)
{
    TempFolder folder;
    const int rate = 22050;
    const std::vector<float> signal = makeTestSignal(2 * rate, 1, rate);
    writeSound(folder.path("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, signal);

    const RunResult run = runRender({folder.path("mono.wav"), folder.path("mono-out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("mono"), std::string::npos) << run.out;

    const Sound out = readSound(folder.path("mono-out.wav"));
    EXPECT_EQ(out.info.channels, 1);
    // 512 and -1 match a command line without --block and --program: the default block size and no
    // program chosen.
    EXPECT_EQ(out.samples, renderDirectly(signal, 1, rate, 512, -1, {}));
}

struct FormatCase
{
    const char* label;
    int inputFormat;
    const char* outputName;
    std::vector<std::string> extraArguments;
    int expectedFormat;
    double tolerance;  // one step of the output's sample format
};

void PrintTo(const FormatCase& format, std::ostream* stream)
{
    *stream << format.label;
}

class RenderFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(RenderFormats, WritesTheExpectedFormatWithTheHostsSamples)
{
    const FormatCase& format = GetParam();
    TempFolder folder;
    const int rate = 96000;
    const std::vector<float> signal = makeTestSignal(rate / 2, 2, rate);
    const std::string in = folder.path("in.wav");
    writeSound(in, format.inputFormat, rate, 2, signal);
    // The input is read back because a 16-bit or 24-bit file holds rounded samples; the expected
    // render has to start from those and not from the generated floats.
    const std::vector<float> decoded = readSound(in).samples;

    std::vector<std::string> arguments = {in, folder.path(format.outputName)};
    arguments.insert(arguments.end(), format.extraArguments.begin(), format.extraArguments.end());
    const RunResult run = runRender(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Sound out = readSound(folder.path(format.outputName));
    EXPECT_EQ(out.info.format, format.expectedFormat);
    EXPECT_EQ(out.info.samplerate, rate);
    EXPECT_EQ(out.info.channels, 2);
    const std::vector<float> expected = renderDirectly(decoded, 2, rate, 512, -1, {});
    ASSERT_EQ(out.samples.size(), expected.size());
    double largestError = 0.0;
    for (size_t i = 0; i < expected.size(); ++i)
        largestError = std::max(largestError, std::fabs(double{out.samples[i]} - expected[i]));
    // The float cases have a tolerance of 0.0, which demands equality.
    EXPECT_LE(largestError, format.tolerance);
}

// With full scale at 1.0, one step is 1 / 2^15 at 16 bits and 1 / 2^23 at 24 bits.
const double kStep16 = 1.0 / 32768.0;
const double kStep24 = 1.0 / 8388608.0;

// The extension of the output name picks the container, and out.FLAC works as out.flac does. The
// input's sample format is kept where the container can hold it: FLAC has no float samples, so
// float input becomes 24-bit there. --float overrides a 16-bit input.
INSTANTIATE_TEST_SUITE_P(
    Containers, RenderFormats,
    ::testing::Values(
        FormatCase{"Pcm16WavStaysPcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {},
                   SF_FORMAT_WAV | SF_FORMAT_PCM_16, kStep16},
        FormatCase{"Pcm24WavToFlac24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.flac", {},
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kStep24},
        FormatCase{"FloatWavToFlacBecomes24Bit", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.FLAC", {},
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kStep24},
        FormatCase{"FloatWavToAiffStaysFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.aiff", {},
                   SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 0.0},
        FormatCase{"Pcm16WavToAif16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.aif", {},
                   SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kStep16},
        FormatCase{"Pcm16WavAsFloatWav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--float"},
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

TEST(RenderRoundTrip, FlacInputIsReadToo)
{
    TempFolder folder;
    const int rate = 8000;
    const std::vector<float> signal = makeTestSignal(rate, 2, rate);
    writeSound(folder.path("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, signal);

    const RunResult run = runRender({folder.path("in.flac"), folder.path("out.flac")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.path("out.flac"));
    EXPECT_EQ(out.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // The signal lasts one second, so its frame count equals the rate: 8000 frames go in and 8000
    // must come out.
    EXPECT_EQ(out.info.frames, rate);
}

} // namespace
