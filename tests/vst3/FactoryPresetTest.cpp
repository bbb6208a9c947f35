// The factory presets written at build time, as a host reads them: each file has the VST3
// preset layout with our class id in this system's text, its 'Comp' chunk loads that
// program in the audio component and the controller, and the component then writes the same
// block again.
#include "tests/vst3/PluginFixture.hpp"
#include "vst3/preset/PresetFile.hpp"

#include "plugin/ParamSpecs.hpp"

#include <string>

namespace quorvel::vst3test {
namespace {

using namespace quorvel::vst3::preset;

#ifdef _WIN32
constexpr const char* kOurClassIdText = "204650446C637361734876515176726C";
#else
constexpr const char* kOurClassIdText = "44504620636C6173734876515176726C";
#endif
constexpr uint32_t kProgramId = 2;
constexpr uint32_t kFirstParameterId = 3;

Bytes readWhole(const std::string& path)
{
    Bytes bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t piece[1024];
        size_t got = 0;
        while ((got = std::fread(piece, 1, sizeof(piece), file)) > 0)
            bytes.insert(bytes.end(), piece, piece + got);
        std::fclose(file);
    }
    return bytes;
}

std::string presetPath(uint32_t program)
{
    return std::string(HESTRAN_PRESET_DIR) + "/" + kProgramNames[program] + ".vstpreset";
}

TEST(FactoryPresets, EachFileHasThePresetLayoutWithOurClassIdAndItsName)
{
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        SCOPED_TRACE(presetPath(program));
        const Bytes file = readWhole(presetPath(program));
        ASSERT_FALSE(file.empty());
        ParsedPreset parsed;
        std::string message;
        ASSERT_EQ(parsePresetFile(file, presetPath(program), parsed, message), PresetError::kNone) << message;
        EXPECT_EQ(parsed.version, 1);
        EXPECT_EQ(parsed.classIdText, kOurClassIdText);

        // Comp, an empty Cont (the controller keeps no state of its own), Info: one after
        // another from the end of the header, and the list last in the file.
        ASSERT_EQ(parsed.entries.size(), 3u);
        const char* ids[] = {"Comp", "Cont", "Info"};
        uint64_t next = 48;
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(std::string(parsed.entries[i].id, 4), ids[i]);
            EXPECT_EQ(parsed.entries[i].offset, next);
            next += parsed.entries[i].size;
        }
        EXPECT_EQ(parsed.entries[1].size, 0u);
        EXPECT_EQ(parsed.listOffset, next);
        EXPECT_EQ(file.size(), next + 8 + 3 * 20);

        const ChunkEntry& info = parsed.entries[2];
        const std::string xml(file.begin() + static_cast<std::ptrdiff_t>(info.offset),
                              file.begin() + static_cast<std::ptrdiff_t>(info.offset + info.size));
        EXPECT_NE(xml.find("<Attribute id=\"MediaType\" value=\"VstPreset\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("<Attribute id=\"PlugInName\" value=\"Quorvel Hestran\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("<Attribute id=\"PlugInCategory\" value=\"Fx|Dynamics|EQ\""), std::string::npos) << xml;
        EXPECT_NE(xml.find("<Attribute id=\"Name\" value=\"" + std::string(kProgramNames[program]) + "\""),
                  std::string::npos) << xml;
    }
}

class FactoryPresetHost : public PluginFixture
{
};

TEST_F(FactoryPresetHost, CompChunkLoadsTheProgramInComponentAndController)
{
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        SCOPED_TRACE(presetPath(program));
        const PresetReadResult preset = readComponentState(presetPath(program));
        ASSERT_TRUE(preset.ok()) << preset.message;

        // Start from another program, so that nothing passes by staying where it was.
        const uint32_t other = (program + 2) % kProgramCount;
        ASSERT_EQ(loadComponentState(readComponentState(presetPath(other)).componentState), V3_OK);

        ASSERT_EQ(loadComponentState(preset.componentState), V3_OK);
        ASSERT_EQ(loadControllerState(preset.componentState), V3_OK);
        EXPECT_EQ(saveComponentState(), preset.componentState);

        EXPECT_NEAR(controllerValue(kProgramId), program / double(kProgramCount - 1), 1e-9);
        for (uint32_t index = 0; index < kControlCount; ++index)
        {
            const ParamSpec& spec = kParamSpecs[index];
            const double expected = (kFactoryPrograms[program][index] - spec.minimum) / (spec.maximum - spec.minimum);
            EXPECT_NEAR(controllerValue(kFirstParameterId + index), expected, 1e-6) << spec.symbol;
        }
    }
}

} // namespace
} // namespace quorvel::vst3test
