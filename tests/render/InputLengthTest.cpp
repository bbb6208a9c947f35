// An input cut short (its header promises more frames than the file holds) is refused
// before anything is written, with both lengths; whole files of every kind still pass.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

using namespace quorvel::rendertest;

namespace {

struct CutCase
{
    const char* label;
    const char* name;
    int format;
    // Frames of sound left after the header, of the 2 s written; a FLAC stream keeps a fifth
    // of its bytes instead, wherever its frames end.
    uint32_t keptFrames;
    // What the message says the file holds; nullptr where a decoder decides (FLAC stops at
    // the last whole frame it finds) or where it rounds to what the header says.
    const char* holds;
};

void PrintTo(const CutCase& cut, std::ostream* stream)
{
    *stream << cut.label;
}

class RenderCutInput : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(RenderCutInput, IsRefusedWithBothLengthsAndNothingWritten)
{
    const CutCase& cut = GetParam();
    TempFolder folder;
    const int rate = 48000;
    const std::string in = folder.path(cut.name);
    writeSound(in, cut.format, rate, 2, makeTestSignal(2 * rate, 2, rate));
    // Keep the header and the frames of 16-bit stereo sound the case names.
    const std::string whole = readBytes(in);
    const size_t soundBytes = static_cast<size_t>(cut.keptFrames) * 4;
    const size_t header = whole.size() - static_cast<size_t>(2 * rate) * 4;
    const bool compressed = (cut.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    ASSERT_EQ(::truncate(in.c_str(), static_cast<off_t>(compressed ? whole.size() / 5 : header + soundBytes)), 0);

    const RunResult run = runRender({in, folder.path("out.wav")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string said = in + " ends early: its header says 2.00 s, the file holds ";
    EXPECT_NE(run.err.find(said + (cut.holds != nullptr ? cut.holds : "")), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fileExists(folder.path("out.wav")));
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RenderCutInput,
    ::testing::Values(CutCase{"Wav", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16800, "0.35 s"},
                      CutCase{"Rf64", "in.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 16800, "0.35 s"},
                      CutCase{"Aiff", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16800, "0.35 s"},
                      CutCase{"Flac", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0, nullptr},
                      // Only the last frame missing.
                      CutCase{"WavOneFrameShort", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 95999, nullptr},
                      CutCase{"Rf64OneFrameShort", "in.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 95999, nullptr},
                      CutCase{"AiffOneFrameShort", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 95999, nullptr}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.label); });

// Whole files whose data chunk is followed by more chunks, or whose writer left the
// streaming size in the header, are not cut short.
TEST(RenderWholeInput, TrailingChunksAndStreamingSizesPass)
{
    TempFolder folder;
    const int rate = 8000;
    const std::string tagged = folder.path("tagged.wav");
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* const file = sf_open(tagged.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<float> signal = makeTestSignal(rate, 2, rate);
    sf_writef_float(file, signal.data(), rate);
    sf_set_string(file, SF_STR_TITLE, "a LIST chunk after the data");
    sf_close(file);
    const RunResult taggedRun = runRender({tagged, folder.path("out1.wav")});
    EXPECT_EQ(taggedRun.exitCode, 0) << taggedRun.err;

    // A writer that streamed to a pipe: data size 0xFFFFFFFF (libsndfile reads to the end).
    writeSound(folder.path("plain.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, signal);
    std::string bytes = readBytes(folder.path("plain.wav"));
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    bytes.replace(data + 4, 4, std::string(4, '\xff'));
    writeBytes(folder.path("streamed.wav"), bytes);
    const RunResult streamedRun = runRender({folder.path("streamed.wav"), folder.path("out2.wav")});
    EXPECT_EQ(streamedRun.exitCode, 0) << streamedRun.err;
}

} // namespace
