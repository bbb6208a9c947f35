// The input's text metadata reaches the output wherever the container has room for it,
// and .aifc names give AIFF-C files.
#include "tests/render/RenderTestSupport.hpp"

#include <gtest/gtest.h>

#include <ostream>

using namespace quorvel::rendertest;

namespace {

using Strings = std::vector<std::pair<int, std::string>>;

// Everything but the software name, which names the program that wrote the file.
const Strings kTags = {{SF_STR_TITLE, "Noche en Lavapies"}, {SF_STR_COPYRIGHT, "2026 Quorvel"},
                       {SF_STR_ARTIST, "DJ Hestran"},       {SF_STR_COMMENT, "beat 7, take 2"},
                       {SF_STR_DATE, "2026-12-18"},         {SF_STR_ALBUM, "Instrumentales"},
                       {SF_STR_LICENSE, "CC BY 4.0"},       {SF_STR_TRACKNUMBER, "7"},
                       {SF_STR_GENRE, "Hip hop"}};

// Writes a stereo file carrying all of kTags. It returns void because ASSERT_NE needs that; a
// failure there leaves this helper but not the calling test.
void writeTagged(const std::string& path, const int format, const std::vector<float>& signal, const int rate)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* const file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The strings are set before any sound, so a container that stores its text ahead of the data
    // can still take them. The results are ignored on purpose: a kind the container cannot hold is
    // dropped, and that is what the reference file is there to show.
    for (const auto& [kind, text] : kTags)
        sf_set_string(file, kind, text.c_str());
    // The signal is interleaved stereo, so 8000 values are 4000 frames.
    sf_writef_float(file, signal.data(), static_cast<sf_count_t>(signal.size() / 2));
    sf_close(file);
}

// Keeps the order of the remaining entries, so the comparison that follows is sensitive to order
// as well as content. The argument is taken by value, which lets the texts be moved out of it.
Strings withoutSoftware(Strings strings)
{
    Strings kept;
    for (auto& entry : strings)
        if (entry.first != SF_STR_SOFTWARE)
            kept.push_back(std::move(entry));
    return kept;
}

struct TagCase
{
    const char* label;
    // The extension is what selects the container, as no format option is given to the render.
    const char* outputName;
    int referenceFormat;  // the same container written directly: what it can hold
};

void PrintTo(const TagCase& tag, std::ostream* stream)
{
    *stream << tag.label;
}

class RenderMetadata : public ::testing::TestWithParam<TagCase>
{
};

// Expects no fixed list of tags. The same strings are written directly into the output's
// container, and the render has to keep as many as that file does.
TEST_P(RenderMetadata, ReachesTheOutputWhereTheContainerHoldsIt)
{
    const TagCase& tag = GetParam();
    TempFolder folder;
    const int rate = 8000;
    const std::vector<float> signal = makeTestSignal(rate / 2, 2, rate);
    // A FLAC input holds every kind, so each output container shows what it keeps.
    writeTagged(folder.path("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, signal, rate);
    // Needs no extension, because the format is passed to sf_open explicitly.
    writeTagged(folder.path("reference"), tag.referenceFormat, signal, rate);

    const RunResult run = runRender({folder.path("in.flac"), folder.path(tag.outputName)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings expected = withoutSoftware(readStrings(folder.path("reference")));
    // Without a lower bound, two empty lists would be equal and the test would pass with no
    // metadata at all.
    EXPECT_GE(expected.size(), 4u) << "title, copyright, artist and comment fit everywhere";
    EXPECT_EQ(withoutSoftware(readStrings(folder.path(tag.outputName))), expected);
}

// In the Aifc row the little-endian flag makes libsndfile write its reference as AIFF-C, since
// plain AIFF holds big-endian samples.
INSTANTIATE_TEST_SUITE_P(
    Containers, RenderMetadata,
    ::testing::Values(TagCase{"Wav", "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      TagCase{"Flac", "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      TagCase{"Aiff", "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                      TagCase{"Aifc", "out.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.label); });

// The name is written in capitals, so this also covers the extension being matched without regard
// to case.
TEST(RenderAifc, NamesEndingInAifcGiveAiffCFilesWithTheHostsSamples)
{
    struct AifcCase
    {
        int inputFormat;
        // The sample format expected in the output. 16-bit, 24-bit and float inputs keep theirs,
        // while unsigned 8-bit comes out as float.
        int subtype;
    };
    for (const AifcCase aifc : {AifcCase{SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
                                AifcCase{SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
                                AifcCase{SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
                                AifcCase{SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_FLOAT}})
    {
        TempFolder folder;
        const int rate = 16000;
        writeSound(folder.path("in.wav"), aifc.inputFormat, rate, 2, makeTestSignal(rate / 4, 2, rate));
        const RunResult run = runRender({folder.path("in.wav"), folder.path("out.AIFC")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = readBytes(folder.path("out.AIFC"));
        // Guards the next line: substr throws when its start lies beyond the end of the string.
        ASSERT_GE(bytes.size(), 12u);
        // An AIFF file starts with "FORM", four bytes of size, then the form type, so the size is
        // skipped. The type is what tells "AIFC" from "AIFF"; libsndfile reports both as
        // SF_FORMAT_AIFF.
        EXPECT_EQ(bytes.substr(0, 4) + bytes.substr(8, 4), "FORMAIFC") << std::hex << aifc.inputFormat;
        const Sound out = readSound(folder.path("out.AIFC"));
        // The mask leaves out the byte order bits, so either order is accepted.
        EXPECT_EQ(out.info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), SF_FORMAT_AIFF | aifc.subtype)
            << std::hex << aifc.inputFormat;
        EXPECT_EQ(out.info.frames, rate / 4);
    }
}

} // namespace
