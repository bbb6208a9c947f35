// The preset file reader on its own: good files of both systems, and every kind of file it
// must refuse with its own error.
#include "vst3/preset/PresetFile.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace quorvel::vst3::preset;

// What Steinberg's validators print for our audio module's class id on each system.
constexpr const char* kLinuxText = "44504620636C6173734876515176726C";
// The same sixteen bytes as the Linux text with the first three groups byte-swapped, as Windows
// stores a GUID: 44504620 becomes 20465044, 636C becomes 6C63, 6173 becomes 7361. The last eight
// bytes keep their order.
constexpr const char* kWindowsText = "204650446C637361734876515176726C";

// Zero bytes and 0xFE are in it so that a reader treating the state as text would cut or alter it.
// Its length of 10 is built into kList and the expected offsets below.
const Bytes kState = {'_', '_', 'd', 'p', 'f', 0, '1', 0, 0xFE, 0};

Bytes goodFile(const std::string& idText = kLinuxText)
{
    // "Comp" must stay first, since kFirstEntry is taken to be its entry. The empty "Cont" takes
    // no room, so it and "Info" both start at 58.
    return buildPresetFile(idText, {{{'C', 'o', 'm', 'p'}, kState},
                                    {{'C', 'o', 'n', 't'}, {}},
                                    {{'I', 'n', 'f', 'o'}, {'<', 'x', '/', '>'}}});
}

// Overwrites eight bytes in place, lowest byte first; the file must already reach at + 8, as
// nothing here grows it. 1000 is written as E8 03 and six zeros.
void putUint64(Bytes& file, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Offsets in the file goodFile() builds: 48-byte header, 10 + 0 + 4 bytes of chunks.
constexpr size_t kListOffsetAt = 40;
constexpr size_t kList = 48 + 14;
// The list opens with its four-letter id and a 4-byte count, so the first entry is at 70. An entry
// is 20 bytes: id, then offset at +4, then size at +12.
constexpr size_t kFirstEntry = kList + 8;

TEST(PresetFile, OurClassIdIsPrintedAsEachSystemsValidatorPrintsIt)
{
    EXPECT_EQ(audioModuleTextLinux(), kLinuxText);
    EXPECT_EQ(audioModuleTextWindows(), kWindowsText);
}

TEST(PresetFile, WrittenLayoutIsHeaderChunksAndList)
{
    const Bytes file = goodFile();
    // 62 + 8 + 60 = 130 bytes, the size the boundary cases below count from.
    ASSERT_EQ(file.size(), kList + 8 + 3 * 20);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VST3");
    EXPECT_EQ(file[4], 1);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 40), kLinuxText);
    // Compares the lowest byte of the offset only, which is enough while the list starts below
    // 256; here it is 62.
    EXPECT_EQ(file[kListOffsetAt], kList);
    EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 58), kState);
    EXPECT_EQ(std::string(file.begin() + kList, file.begin() + kList + 4), "List");
    EXPECT_EQ(file[kList + 4], 3);

    ParsedPreset parsed;
    std::string message;
    ASSERT_EQ(parsePresetFile(file, "x", parsed, message), PresetError::kNone) << message;
    ASSERT_EQ(parsed.entries.size(), 3u);
    // Offsets count from the start of the file, not from the end of the header.
    const uint64_t offsets[] = {48, 58, 58};
    const uint64_t sizes[] = {10, 0, 4};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(parsed.entries[i].offset, offsets[i]) << i;
        EXPECT_EQ(parsed.entries[i].size, sizes[i]) << i;
    }
}

TEST(PresetFile, ComponentStateOfOurPresetsFromEitherSystem)
{
    // The third text is the Linux one with small hex letters: the class id has to match whatever
    // the case of its digits.
    for (const char* idText : {kLinuxText, kWindowsText, "44504620636c6173734876515176726c"})
    {
        const PresetReadResult result = componentStateOf(goodFile(idText), "p.vstpreset");
        ASSERT_TRUE(result.ok()) << idText << ": " << result.message;
        EXPECT_EQ(result.componentState, kState) << idText;
        EXPECT_TRUE(result.message.empty());
    }
}

TEST(PresetFile, RefusesWhatIsNoPresetOfOurs)
{
    struct Case
    {
        const char* what;
        // Damages a good file in place, and may shorten it too.
        std::function<void(Bytes&)> spoil;
        PresetError error;
        const char* inMessage;
    };
    // Two rows catch sums that overflow. A list offset of 2^64 - 4 plus the 8 bytes of the list's
    // head wraps to 4, and a "Comp" size of 2^64 - 1 added to offset 48 wraps to 47; both would
    // look in range if only the sum were compared. The row one byte past the end sets size 83,
    // ending at 131 of 130. The 0x80 sets the top bit of the 32-bit count.
    const Case cases[] = {
        {"empty file", [](Bytes& f) { f.clear(); }, PresetError::kNotAPreset, "is not a VST3 preset"},
        {"a WAV file", [](Bytes& f) { f[0] = 'R'; f[1] = 'I'; f[2] = 'F'; f[3] = 'F'; },
         PresetError::kNotAPreset, "is not a VST3 preset"},
        {"cut inside the header", [](Bytes& f) { f.resize(30); }, PresetError::kDamaged, "inside its header"},
        {"list offset past the end", [](Bytes& f) { putUint64(f, kListOffsetAt, 1u << 20); },
         PresetError::kDamaged, "chunk list lies outside"},
        {"list offset huge", [](Bytes& f) { putUint64(f, kListOffsetAt, ~uint64_t(0) - 3); },
         PresetError::kDamaged, "chunk list lies outside"},
        {"list offset inside the header", [](Bytes& f) { putUint64(f, kListOffsetAt, 8); },
         PresetError::kDamaged, "chunk list lies outside"},
        {"list offset not at the list", [](Bytes& f) { putUint64(f, kListOffsetAt, 48); },
         PresetError::kDamaged, "no chunk list"},
        {"list cut off", [](Bytes& f) { f.resize(f.size() - 7); }, PresetError::kDamaged, "cut off"},
        {"entry count negative", [](Bytes& f) { f[kList + 7] = 0x80; }, PresetError::kDamaged, "cut off"},
        {"chunk past the end", [](Bytes& f) { putUint64(f, kFirstEntry + 12, 1000); },
         PresetError::kDamaged, "\"Comp\" chunk lies outside"},
        {"chunk ending one byte past the end", [](Bytes& f) { putUint64(f, kFirstEntry + 12, f.size() - 48 + 1); },
         PresetError::kDamaged, "\"Comp\" chunk lies outside"},
        {"chunk size wraps", [](Bytes& f) { putUint64(f, kFirstEntry + 12, ~uint64_t(0)); },
         PresetError::kDamaged, "\"Comp\" chunk lies outside"},
        {"chunk inside the header", [](Bytes& f) { putUint64(f, kFirstEntry + 4, 4); },
         PresetError::kDamaged, "\"Comp\" chunk lies outside"},
        {"another plug-in", [](Bytes& f) { f[9] = 'F'; }, PresetError::kOtherPlugin,
         "preset of another plug-in (class id 4F504620636C6173734876515176726C), not of Quorvel Hestran"},
        {"no Comp chunk", [](Bytes& f) { f[kFirstEntry] = 'X'; }, PresetError::kNoComponentState,
         "no \"Comp\" chunk"},
        {"no chunks at all", [](Bytes& f) { f[kList + 4] = 0; }, PresetError::kNoComponentState,
         "no \"Comp\" chunk"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so that one row's damage does not reach the next.
        Bytes file = goodFile();
        c.spoil(file);
        const PresetReadResult result = componentStateOf(file, "beats.vstpreset");
        EXPECT_EQ(result.error, c.error) << c.what << ": " << result.message;
        EXPECT_NE(result.message.find("beats.vstpreset"), std::string::npos) << c.what << ": " << result.message;
        EXPECT_NE(result.message.find(c.inMessage), std::string::npos) << c.what << ": " << result.message;
        // A refusal hands out no bytes, not even a part of the state.
        EXPECT_TRUE(result.componentState.empty()) << c.what;
    }
}

TEST(PresetFile, AChunkMayEndExactlyAtTheEndOfTheFile)
{
    // The "Comp" chunk stretched over the rest of the file, the list included.
    Bytes file = goodFile();
    // 130 - 48 = 82, one less than the refused size in the table above. Overlapping the list is
    // accepted; only the bounds count.
    putUint64(file, kFirstEntry + 12, file.size() - 48);
    const PresetReadResult result = componentStateOf(file, "beats.vstpreset");
    ASSERT_TRUE(result.ok()) << result.message;
    // Expected bytes come from the changed file, because the stretched chunk now contains its own
    // size field.
    EXPECT_EQ(result.componentState, Bytes(file.begin() + 48, file.end()));
}

TEST(PresetFile, ReadsFilesAndSaysWhyOneCannotBeRead)
{
    const std::string path = ::testing::TempDir() + "hestran-preset-test.vstpreset";
    const Bytes file = goodFile(kWindowsText);
    // Binary mode matters: the "Comp" size byte is 10, a line feed, which Windows text mode would
    // expand to two bytes and so shift the rest.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
    // Buffered bytes may reach the disk only here, so the close has to succeed before the file is
    // read back.
    ASSERT_EQ(std::fclose(out), 0);

    const PresetReadResult good = readComponentState(path);
    EXPECT_TRUE(good.ok()) << good.message;
    EXPECT_EQ(good.componentState, kState);
    std::remove(path.c_str());

    // The path just removed serves as the missing file.
    const PresetReadResult missing = readComponentState(path);
    EXPECT_EQ(missing.error, PresetError::kCannotRead);
    // Searching backwards from position 0 tests for a prefix; the reason after the colon is left
    // open.
    EXPECT_EQ(missing.message.rfind("cannot open " + path + ": ", 0), 0u) << missing.message;
}

TEST(PresetFile, MetaXmlNamesMediaTypePluginCategoryAndPreset)
{
    // The name holds &, < and >, which must come out escaped, while the bars in the category stay
    // as they are.
    const std::string xml = metaInfoXml("Quorvel Hestran", "Fx|Dynamics|EQ", "01 - A & <B>");
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<MetaInfo>\r\n"
              "\t<Attribute id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\r\n"
              "\t<Attribute id=\"PlugInCategory\" value=\"Fx|Dynamics|EQ\" type=\"string\" flags=\"writeProtected\"/>\r\n"
              "\t<Attribute id=\"PlugInName\" value=\"Quorvel Hestran\" type=\"string\" flags=\"writeProtected\"/>\r\n"
              "\t<Attribute id=\"Name\" value=\"01 - A &amp; &lt;B&gt;\" type=\"string\"/>\r\n"
              "</MetaInfo>\r\n");
}

} // namespace
