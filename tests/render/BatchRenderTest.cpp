// A folder of beats: every file of a batch comes out byte for byte as its single render,
// a file that fails does not stop the others, and a batch that would write one output for
// two inputs (or over an input) is refused before anything is written.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quorvel::rendertest;

namespace {

// Gives bare names, sorted because directory_iterator promises no order. Anything left behind in
// the folder is listed too, so comparing the result with an exact list also catches stray partial
// files.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Counts matches that may overlap, since the next search starts one character after the last hit:
// "aa" is found twice in "aaa". The part must not be empty, or it would match at each position.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Prepares five inputs in one folder and two empty folders for results, so a batch and the single
// renders can use the same file names without meeting.
class RenderBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folders.
        ASSERT_EQ(::mkdir(fFolder.path("in").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fFolder.path("out").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(fFolder.path("single").c_str(), 0755), 0);
        struct Input
        {
            const char* name;
            int format;
            int rate;
            int channels;
            double seconds;
        };
        // The inputs differ in container, sample format, rate, channel count and length, so state
        // carried over from one file to the next in a batch would be likely to show in the bytes.
        for (const Input input : {Input{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.5},
                                  Input{"b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, 1.0},
                                  Input{"c.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 22050, 1, 2.0},
                                  Input{"d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, 2, 0.5},
                                  Input{"e.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8000, 1, 3.0}})
        {
            // Seconds times rate gives the frames: 1.5 s at 44100 Hz is 66150, the figure the last
            // test expects of a.wav.
            const uint32_t frames = static_cast<uint32_t>(input.seconds * input.rate);
            writeSound(fFolder.path(std::string("in/") + input.name), input.format, input.rate, input.channels,
                       makeTestSignal(frames, static_cast<uint32_t>(input.channels), input.rate));
            fInputs.push_back(fFolder.path(std::string("in/") + input.name));
            fNames.push_back(input.name);
        }
    }

    TempFolder fFolder;
    // Full paths, at the same index as the bare names in fNames; the tests pair the two by
    // position, so both must be filled together.
    std::vector<std::string> fInputs;
    std::vector<std::string> fNames;
};

TEST_F(RenderBatch, EveryOutputEqualsItsSingleRender)
{
    const std::vector<std::string> options = {"--program", "graves", "--set", "low=60", "--set", "mix=90"};
    std::vector<std::string> arguments = fInputs;
    arguments.insert(arguments.end(), {"--out-dir", fFolder.path("out"), "--jobs", "3"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult batch = runRender(arguments);
    ASSERT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    std::vector<std::string> sortedNames = fNames;
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(namesIn(fFolder.path("out")), sortedNames);

    for (size_t i = 0; i < fInputs.size(); ++i)
    {
        std::vector<std::string> single = {fInputs[i], fFolder.path("single/" + fNames[i])};
        single.insert(single.end(), options.begin(), options.end());
        const RunResult run = runRender(single);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(readBytes(fFolder.path("out/" + fNames[i])), readBytes(fFolder.path("single/" + fNames[i])))
            << fNames[i];
        // One report line per file, with the numbers of its single render.
        const std::string line = fInputs[i] + " -> " + fFolder.path("out/" + fNames[i]);
        EXPECT_EQ(countOf(batch.out, line), 1u) << batch.out;
        const size_t peak = run.out.find("output peak");
        ASSERT_NE(peak, std::string::npos);
        const std::string figure = run.out.substr(peak + 17, run.out.find(" dBFS", peak) - peak - 17);
        const size_t reported = batch.out.find(line);
        EXPECT_NE(batch.out.find("output peak " + figure.substr(figure.find_first_not_of(' ')) + " dBFS", reported),
                  std::string::npos)
            << fNames[i] << ": " << batch.out;
    }
    // The settings first, then a line per file, then the summary.
    EXPECT_EQ(batch.out.rfind("hestran-render: program 02 - Graves y 808; low 60 %, mix 90 %; 5 files, 3 at a time\n", 0),
              0u)
        << batch.out;
    EXPECT_NE(batch.out.find("hestran-render: 5 of 5 files rendered, 0 failed, 0 skipped; 8.0 s of audio in "),
              std::string::npos)
        << batch.out;
    EXPECT_EQ(countOf(batch.out, "\n"), fInputs.size() + 2);
}

TEST_F(RenderBatch, AFailedFileIsReportedAndTheOthersGoOn)
{
    writeBytes(fFolder.path("in/broken.wav"), std::string(2000, 'x'));
    std::vector<std::string> arguments = {fInputs[0], fFolder.path("in/broken.wav"), fInputs[1]};
    arguments.insert(arguments.end(), {"--out-dir", fFolder.path("out"), "--jobs", "2"});
    const RunResult run = runRender(arguments);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The failed file's line says so plainly; the others' lines look as always.
    EXPECT_NE(run.err.find("hestran-render: " + fFolder.path("in/broken.wav") + " -> " + fFolder.path("out/broken.wav") +
                           " FAILED: cannot read " + fFolder.path("in/broken.wav") + " as a sound file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(countOf(run.out, " FAILED"), 0u) << run.out;
    EXPECT_EQ(countOf(run.out, "output peak"), 2u) << run.out;
    EXPECT_NE(run.err.find("hestran-render: 2 of 3 files rendered, 1 failed, 0 skipped; 2.5 s of audio in "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(namesIn(fFolder.path("out")), (std::vector<std::string>{fNames[0], fNames[1]}));
}

TEST_F(RenderBatch, OneOutputForTwoInputsOrOverAnInputIsRefusedFirst)
{
    ASSERT_EQ(::mkdir(fFolder.path("other").c_str(), 0755), 0);
    writeSound(fFolder.path("other/a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, makeTestSignal(800, 1, 8000));
    // An earlier output under the name that the first input, b.flac, would be given. If files were
    // written before the names were checked, this one would be the first to change.
    writeBytes(fFolder.path("out/b.flac"), "an earlier render");

    // The clash is between the second and third inputs, and the message is expected to name them
    // in the order given.
    const RunResult sameName = runRender({fInputs[1], fInputs[0], fFolder.path("other/a.wav"), "--out-dir", fFolder.path("out")});
    EXPECT_EQ(sameName.exitCode, 2);
    EXPECT_NE(sameName.err.find("two inputs have the name a.wav (" + fInputs[0] + " and " + fFolder.path("other/a.wav")),
              std::string::npos)
        << sameName.err;

    // With the input folder as the output folder, each output path is the path of its own input.
    const RunResult overInput = runRender({fInputs[1], fInputs[0], "--out-dir", fFolder.path("in")});
    EXPECT_EQ(overInput.exitCode, 2);
    EXPECT_NE(overInput.err.find("is the input file; refusing to overwrite it"), std::string::npos) << overInput.err;

    // Nothing was written by either: the old output and the inputs are as they were.
    EXPECT_EQ(namesIn(fFolder.path("out")), std::vector<std::string>{"b.flac"});
    EXPECT_EQ(readBytes(fFolder.path("out/b.flac")), "an earlier render");
    // 1.5 s at 44100 Hz, the length SetUp wrote, so a.wav still reads back whole.
    EXPECT_EQ(readSound(fInputs[0]).info.frames, 66150);
}

} // namespace
