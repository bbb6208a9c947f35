// The loudness figures of the renderer's report against a measurement we did not write:
// ffmpeg's ebur128 filter, on signals made here (a 1 kHz sine at -23 dBFS, which the EBU
// publishes as -23.0 LUFS, pink noise, the demo beat, a mono file, 44.1 and 96 kHz). The
// renderer's figures are read from its JSON report by Python's json module, so the report
// is also checked by a reader of its own.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/DemoBeat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>

using namespace quorvel::rendertest;

namespace {

constexpr double kLoudnessTolerance = 0.1;  // LU, integrated and range
constexpr double kTruePeakTolerance = 0.2;  // dB
// On hot, limited material with energy near the top of the band (the demo beat's output, the
// loud mixture at 44.1 kHz) libebur128's short 4x interpolation filter reads the true peak
// 0.2 to 0.3 dB below ffmpeg's 192 kHz resampler (and both below a 16x resampling with a
// long filter): the two measurements differ in their filters, not in the signal.
constexpr double kHotTruePeakTolerance = 0.35;  // dB
constexpr std::chrono::seconds kToolLimit{120};

enum class Signal { Sine, PinkNoise, DemoBeat, Mixture };

struct LoudnessCase
{
    const char* label;
    Signal signal;
    int sampleRate;
    int channels;
    double truePeakTolerance;
};

void PrintTo(const LoudnessCase& loudnessCase, std::ostream* stream)
{
    *stream << loudnessCase.label;
}

constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kSeconds = 10;

std::vector<float> sine(const int sampleRate, const int channels)
{
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    std::vector<float> samples(static_cast<size_t>(sampleRate) * kSeconds * channels);
    for (size_t n = 0; n < samples.size() / channels; ++n)
        for (int c = 0; c < channels; ++c)
            samples[n * channels + c] = static_cast<float>(amplitude * std::sin(kTwoPi * 1000.0 * n / sampleRate));
    return samples;
}

// Paul Kellet's pink filter over a fixed white-noise sequence, about -20 dBFS RMS.
std::vector<float> pinkNoise(const int sampleRate, const int channels)
{
    std::vector<float> samples(static_cast<size_t>(sampleRate) * kSeconds * channels);
    uint32_t seed = 12345;
    for (int c = 0; c < channels; ++c)
    {
        double b[7] = {};
        for (size_t n = 0; n < samples.size() / channels; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const double white = static_cast<double>(seed) / 2147483648.0 - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            samples[n * channels + c] = static_cast<float>(pink * 0.05);
        }
    }
    return samples;
}

std::vector<float> makeSignal(const LoudnessCase& loudnessCase)
{
    switch (loudnessCase.signal)
    {
    case Signal::Sine:
        return sine(loudnessCase.sampleRate, loudnessCase.channels);
    case Signal::PinkNoise:
        return pinkNoise(loudnessCase.sampleRate, loudnessCase.channels);
    case Signal::DemoBeat:
        return quorvel::render::makeDemoBeat();
    case Signal::Mixture:
        break;
    }
    return makeTestSignal(loudnessCase.sampleRate * kSeconds, loudnessCase.channels, loudnessCase.sampleRate);
}

struct Figures
{
    double integratedLufs = 0.0;
    double rangeLu = 0.0;
    double truePeakDbtp = 0.0;
};

// ffmpeg's figures for a file: its filter's readings after the last frame (the same as its
// summary, with three decimals instead of one).
bool measureWithFfmpeg(const std::string& path, const std::string& readings, Figures& figures)
{
    const RunResult run = runTool({"ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", path, "-filter_complex",
                                   "ebur128=peak=true:metadata=1,ametadata=mode=print:file=" + readings, "-f",
                                   "null", "-"},
                                  kToolLimit);
    if (run.exitCode != 0)
    {
        ADD_FAILURE() << "ffmpeg failed on " << path << ":\n" << run.err;
        return false;
    }
    std::istringstream lines(readBytes(readings));
    std::string line;
    double truePeak = 0.0;
    while (std::getline(lines, line))
    {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const double value = std::strtod(line.c_str() + equals + 1, nullptr);
        if (key == "lavfi.r128.I")
            figures.integratedLufs = value;
        else if (key == "lavfi.r128.LRA")
            figures.rangeLu = value;
        else if (key == "lavfi.r128.true_peak")
            truePeak = value;  // linear
    }
    figures.truePeakDbtp = 20.0 * std::log10(truePeak);
    return true;
}

// The report's figures for the one file, read by Python's json module: input then output.
bool readReport(const std::string& path, Figures& input, Figures& output)
{
    const RunResult run = runTool({"python3", "-c",
                                   "import json, sys\n"
                                   "f = json.load(open(sys.argv[1]))['files'][0]\n"
                                   "for side in ('input_figures', 'output_figures'):\n"
                                   "    s = f[side]\n"
                                   "    print(repr(s['integrated_lufs']), repr(s['loudness_range_lu']),"
                                   " repr(s['true_peak_dbtp']))\n",
                                   path},
                                  kToolLimit);
    if (run.exitCode != 0)
    {
        ADD_FAILURE() << "the report does not read as JSON:\n" << run.err << readBytes(path);
        return false;
    }
    std::istringstream numbers(run.out);
    numbers >> input.integratedLufs >> input.rangeLu >> input.truePeakDbtp >> output.integratedLufs >>
        output.rangeLu >> output.truePeakDbtp;
    return !numbers.fail();
}

void expectAgreement(const Figures& ours, const Figures& theirs, const double truePeakTolerance, const char* side)
{
    EXPECT_NEAR(ours.integratedLufs, theirs.integratedLufs, kLoudnessTolerance) << side << " integrated loudness";
    EXPECT_NEAR(ours.rangeLu, theirs.rangeLu, kLoudnessTolerance) << side << " loudness range";
    EXPECT_NEAR(ours.truePeakDbtp, theirs.truePeakDbtp, truePeakTolerance) << side << " true peak";
}

class LoudnessAgainstFfmpeg : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(LoudnessAgainstFfmpeg, FiguresAgreeForInputAndOutput)
{
    if (!isOnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg): nothing to compare the loudness with";
    if (!isOnPath("python3"))
        GTEST_SKIP() << "python3 is not installed: nothing to read the JSON report with";
    const LoudnessCase& loudnessCase = GetParam();
    TempFolder folder;
    const std::string input = folder.path("in.wav");
    const std::string output = folder.path("out.wav");
    writeSound(input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, loudnessCase.sampleRate, loudnessCase.channels,
               makeSignal(loudnessCase));
    const RunResult run = runRender({input, output, "--report", folder.path("report.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    Figures ourInput, ourOutput, theirInput, theirOutput;
    ASSERT_TRUE(readReport(folder.path("report.json"), ourInput, ourOutput));
    ASSERT_TRUE(measureWithFfmpeg(input, folder.path("in.txt"), theirInput));
    ASSERT_TRUE(measureWithFfmpeg(output, folder.path("out.txt"), theirOutput));
    expectAgreement(ourInput, theirInput, loudnessCase.truePeakTolerance, "input");
    expectAgreement(ourOutput, theirOutput, loudnessCase.truePeakTolerance, "output");
    if (loudnessCase.signal == Signal::Sine)
    {
        EXPECT_NEAR(ourInput.integratedLufs, -23.0, kLoudnessTolerance) << "the EBU's expectation";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LoudnessAgainstFfmpeg,
                         ::testing::Values(LoudnessCase{"StereoSineAtMinus23", Signal::Sine, 48000, 2, kTruePeakTolerance},
                                           LoudnessCase{"PinkNoise", Signal::PinkNoise, 48000, 2, kTruePeakTolerance},
                                           LoudnessCase{"DemoBeat", Signal::DemoBeat, quorvel::render::kDemoSampleRate,
                                                        quorvel::render::kDemoChannels, kHotTruePeakTolerance},
                                           LoudnessCase{"MonoPinkNoise", Signal::PinkNoise, 48000, 1, kTruePeakTolerance},
                                           LoudnessCase{"At44100", Signal::Mixture, 44100, 2, kHotTruePeakTolerance},
                                           LoudnessCase{"At96000", Signal::Mixture, 96000, 2, kTruePeakTolerance}),
                         [](const ::testing::TestParamInfo<LoudnessCase>& info) { return std::string(info.param.label); });

} // namespace
