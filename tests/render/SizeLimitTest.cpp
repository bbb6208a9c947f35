// Results beyond the 4 GiB of the classic 32-bit containers: WAV becomes RF64, AIFF is
// refused before anything is rendered, with the size it would need.
#include "tests/render/RenderTestSupport.hpp"
#include "tools/render/OutputFormat.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::rendertest;

namespace {

// A real RF64 file of 8-bit mono sound, 4.5 GB long, that costs no disk space: the header
// is written and the sound is a hole of zero bytes.
void writeSparseRf64(const std::string& path, const uint64_t frames)
{
    std::string header;
    auto add32 = [&header](uint32_t value) { for (int i = 0; i < 4; ++i) header += static_cast<char>(value >> (8 * i)); };
    auto add64 = [&](uint64_t value) { add32(static_cast<uint32_t>(value)); add32(static_cast<uint32_t>(value >> 32)); };
    auto add16 = [&header](uint16_t value) { header += static_cast<char>(value); header += static_cast<char>(value >> 8); };
    header += "RF64";
    add32(0xFFFFFFFFu);
    header += "WAVE";
    header += "ds64";
    add32(28);
    add64(4 + 8 + 28 + 8 + 16 + 8 + frames);  // the RIFF size
    add64(frames);                            // the data size: one byte per frame
    add64(frames);                            // the sample count
    add32(0);                                 // no table
    header += "fmt ";
    add32(16);
    add16(1);      // PCM
    add16(1);      // mono
    add32(8000);   // rate
    add32(8000);   // bytes per second
    add16(1);      // block align
    add16(8);      // bits
    header += "data";
    add32(0xFFFFFFFFu);
    writeBytes(path, header);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(header.size() + frames)), 0);
}

TEST(RenderSizeLimit, AiffThatCannotHoldTheResultIsRefusedFirstWithTheSize)
{
    TempFolder folder;
    const uint64_t frames = 4500000000ull;
    writeSparseRf64(folder.path("long.wav"), frames);
    SF_INFO info = {};
    SNDFILE* const file = sf_open(folder.path("long.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    ASSERT_EQ(static_cast<uint64_t>(info.frames), frames) << "libsndfile reads the whole length";

    const std::string out = folder.path("out.aiff");
    writeBytes(out, "the old mix");
    const RunResult run = runRender({folder.path("long.wav"), out});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(out + " cannot hold this render: an AIFF file holds at most 4 GiB of sound and "
                                 "the result needs 4.19 GiB (4500000000 bytes)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readBytes(out), "the old mix");
    EXPECT_EQ(folder.partialFiles(), std::vector<std::string>{});
}

TEST(RenderSizeLimit, WavBeyondTheClassicSizesIsWrittenAsRf64)
{
    // The boundary, for each sample size: the most frames a classic WAV takes (4 GiB less the
    // 64 KiB kept for the header and the text chunks, over the bytes per frame), written out
    // so that a change of the limit or of the arithmetic shows; one frame more is RF64.
    struct SizeCase
    {
        int subtype;
        int channels;
        uint64_t fits;
    };
    for (const SizeCase size : {SizeCase{SF_FORMAT_PCM_U8, 1, 4294901759u}, SizeCase{SF_FORMAT_PCM_16, 2, 1073725439u},
                                SizeCase{SF_FORMAT_PCM_24, 2, 715816959u}, SizeCase{SF_FORMAT_FLOAT, 2, 536862719u},
                                SizeCase{SF_FORMAT_DOUBLE, 1, 536862719u}})
    {
        const int wav = SF_FORMAT_WAV | size.subtype;
        const uint64_t fits = size.fits;
        EXPECT_EQ(render::sizedFormat(wav, size.channels, fits), wav);
        EXPECT_EQ(render::sizedFormat(wav, size.channels, fits + 1), SF_FORMAT_RF64 | size.subtype);
        EXPECT_EQ(render::sizedFormat(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, size.channels, fits * 8),
                  SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        EXPECT_TRUE(render::sizeProblem(wav, size.channels, fits * 8, "x.wav").empty());
        EXPECT_FALSE(render::sizeProblem(SF_FORMAT_AIFF | size.subtype, size.channels, fits + 1, "x.aif").empty());
        EXPECT_TRUE(render::sizeProblem(SF_FORMAT_AIFF | size.subtype, size.channels, fits, "x.aif").empty());

        // What the renderer then writes is an RF64 file that libsndfile reads back as one.
        TempFolder folder;
        SF_INFO info = {};
        info.samplerate = 8000;
        info.channels = size.channels;
        info.format = render::sizedFormat(wav, size.channels, fits + 1);
        SNDFILE* const file = sf_open(folder.path("big.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        const std::vector<float> silence(static_cast<size_t>(size.channels) * 100, 0.0f);
        sf_writef_float(file, silence.data(), 100);
        sf_close(file);
        const Sound back = readSound(folder.path("big.wav"));
        EXPECT_EQ(back.info.format, SF_FORMAT_RF64 | size.subtype);
        EXPECT_EQ(readBytes(folder.path("big.wav")).substr(0, 4), "RF64");
    }
}

} // namespace
