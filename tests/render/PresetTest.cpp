// --preset: the component state inside a .vstpreset saved with this plug-in starts the
// render, --set values go on top, and files that are no preset of ours are refused.
#include "plugin/ParamSpecs.hpp"
#include "state/StateBlock.hpp"
#include "tests/render/RenderTestSupport.hpp"
#include "tools/host/OfflineHost.hpp"
#include "vst3/preset/PresetFile.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace quorvel;
using namespace quorvel::rendertest;
namespace preset = quorvel::vst3::preset;

namespace {

// Builds preset files in memory, runs the renderer on them and compares the samples, exit code and
// messages that come back. The state inside a preset is taken from an OfflineHost, collected by
// ByteSink, wrapped as a Comp chunk and written to the fixture's temporary folder beside the input
// sound. Expected samples come from a run with the same choices given as options or from
// renderDirectly, and they must match exactly, with no tolerance. Programs count from 0 in calls
// here and from 1 on the command line.
class ByteSink final : public StateStream
{
public:
    // The sink only collects: a read hands over no bytes and returns 1, where a successful write
    // returns 0.
    int32_t read(void*, int32_t, int32_t* done) override { *done = 0; return 1; }
    int32_t write(const void* buffer, const int32_t size, int32_t* const done) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Appending keeps the order of the calls, so a block written in several pieces ends up as
        // one run of bytes.
        fBytes.insert(fBytes.end(), bytes, bytes + size);
        *done = size;
        return 0;
    }
    preset::Bytes fBytes;
};

// The state block the audio component writes after a host loaded a program and the user
// turned some knobs: the processor's own values through the block writer.
preset::Bytes componentState(const uint32_t program, const std::vector<Setting>& settings)
{
    OfflineHost host(48000.0, 512);
    // The program comes before the settings so that they land on top of its values; loaded
    // afterwards, it could replace them.
    host.loadProgram(program);
    for (const Setting& setting : settings)
        host.setParameter(setting.index, setting.value);
    ByteSink sink;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failure the bytes collected so far are still returned.
    EXPECT_TRUE(writeStateBlock(sink, program, host.stateReceiver()).ok());
    return sink.fBytes;
}

preset::Chunk chunk(const char* id, const preset::Bytes& data)
{
    preset::Chunk made = {};
    // Copies exactly four characters without the terminating zero, so an id must have at least
    // four, as "Comp" does.
    std::memcpy(made.id, id, 4);
    made.data = data;
    return made;
}

preset::Bytes infoXml(const char* name)
{
    const std::string xml = preset::metaInfoXml("Quorvel Hestran", "Fx|Dynamics|EQ", name);
    return preset::Bytes(xml.begin(), xml.end());
}

void writeFile(const std::string& path, const preset::Bytes& bytes)
{
    // The string is built from a range, so zero bytes inside the state survive; going through a C
    // string would cut the file at the first one.
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
}

class RenderPreset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Float samples reach the renderer without rounding to integers, which the exact
        // comparison with renderDirectly on fSignal relies on.
        writeSound(fFolder.path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 2, fSignal);
    }

    // Each call writes the same out.wav, so the samples are read back at once and a later call
    // cannot change an earlier result.
    std::vector<float> render(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {fFolder.path("in.wav"), fFolder.path("out.wav")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult run = runRender(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readSound(fFolder.path("out.wav")).samples;
    }

    static constexpr int kRate = 44100;
    TempFolder fFolder;
    // One second of stereo: kRate frames at kRate.
    std::vector<float> fSignal = makeTestSignal(kRate, 2, kRate);
};

TEST_F(RenderPreset, RendersAsTheSameProgramAndSettingsGivenByHand)
{
    // Saved in a host on Linux and on Windows (the class id text differs, the state not).
    const preset::Bytes state = componentState(2, {{kParamLow, 70.0f}, {kParamMix, 80.0f}});
    writeFile(fFolder.path("linux.vstpreset"),
              preset::buildPresetFile(preset::audioModuleTextLinux(),
                                      {chunk("Comp", state), chunk("Info", infoXml("Mi beat"))}));
    // The empty Cont chunk must not disturb the reading of the Comp chunk beside it.
    writeFile(fFolder.path("windows.vstpreset"),
              preset::buildPresetFile(preset::audioModuleTextWindows(),
                                      {chunk("Comp", state), chunk("Cont", {}), chunk("Info", infoXml("Mi beat"))}));

    // "--program 3" is the program with index 2, the one given to componentState above and to
    // renderDirectly below.
    const std::vector<float> byHand = render({"--program", "3", "--set", "low=70", "--set", "mix=80"});
    // Ties the hand-written options to a render made without the command line, so the comparisons
    // below don't merely set two runs of the tool against each other.
    EXPECT_EQ(byHand, renderDirectly(fSignal, 2, kRate, 512, 2, {{kParamLow, 70.0f}, {kParamMix, 80.0f}}));
    EXPECT_EQ(render({"--preset", fFolder.path("linux.vstpreset")}), byHand);
    EXPECT_EQ(render({"--preset=" + fFolder.path("windows.vstpreset")}), byHand);

    // --set goes on top of the preset, whichever comes first on the line.
    const std::vector<float> onTop = render({"--program", "3", "--set", "low=70", "--set", "mix=80", "--set", "punch=5"});
    // Shows that punch=5 is audible in the samples; otherwise the next check would pass even if
    // the option were dropped.
    EXPECT_NE(onTop, byHand);
    EXPECT_EQ(render({"--set", "punch=5", "--preset", fFolder.path("linux.vstpreset")}), onTop);
}

TEST_F(RenderPreset, FactoryPresetFilesRenderAsTheirPrograms)
{
#ifndef HESTRAN_PRESET_DIR
    GTEST_SKIP() << "the factory presets are not part of this build";
#else
    for (uint32_t i = 0; i < kProgramCount; ++i)
    {
        const std::string file = std::string(HESTRAN_PRESET_DIR) + "/" + kProgramNames[i] + ".vstpreset";
        // Stops at a missing file with its name, before the render would fail for the same reason.
        ASSERT_TRUE(fileExists(file)) << file;
        EXPECT_EQ(render({"--preset", file}), render({"--program", std::to_string(i + 1)})) << file;
    }
#endif
}

// A preset of this plug-in whose state names none of its controls reads without fault and
// so renders, but it set nothing: the user is told, and the line before the render names it.
TEST_F(RenderPreset, OneThatSetsNoControlRendersWithAWarning)
{
    using namespace std::string_literals;
    const std::string terminator = "\xfe\0"s;
    // The s suffix keeps the embedded zeros, which a plain C string would end at. "drive\0" and
    // "40\0" are separate literals because \040 in one literal would be read as a single octal
    // escape, a space.
    const std::string otherPlugin = "__dpf_parameters_begin__\0gain\0-3\0drive\0" "40\0__dpf_parameters_end__\0\xfe\0"s;
    struct EmptyPreset
    {
        const char* name;
        std::string state;
    };
    const EmptyPreset cases[] = {{"terminator-only.vstpreset", terminator},
                                 {"other-plugin.vstpreset", otherPlugin}};
    for (const EmptyPreset& empty : cases)
    {
        writeFile(fFolder.path(empty.name),
                  preset::buildPresetFile(preset::audioModuleTextLinux(),
                                          {chunk("Comp", preset::Bytes(empty.state.begin(), empty.state.end()))}));
        const RunResult run = runRender({fFolder.path("in.wav"), fFolder.path("out.wav"), "--preset",
                                         fFolder.path(empty.name), "--set", "low=50"});
        ASSERT_EQ(run.exitCode, 0) << empty.name << ": " << run.err;
        EXPECT_NE(run.err.find("hestran-render: warning: " + fFolder.path(empty.name) +
                               " set no control: its state names none of this plug-in's controls, so the render "
                               "starts from the defaults\n"),
                  std::string::npos)
            << empty.name << ": " << run.err;
        // rfind with position 0 matches only at the start, so this line must be the first output.
        // The "low 50 %" in it comes from --set, not from the preset.
        EXPECT_EQ(run.out.rfind(std::string("hestran-render: preset ") + empty.name + "; low 50 %\n", 0), 0u)
            << run.out;
    }
    // out.wav now holds the last case's render. It must equal program index 0 with low at 50,
    // which is what starting from the defaults means here.
    EXPECT_EQ(readSound(fFolder.path("out.wav")).samples, renderDirectly(fSignal, 2, kRate, 512, 0, {{kParamLow, 50.0f}}));

    // A preset that sets its controls is named with its program, and warns of nothing.
    writeFile(fFolder.path("full.vstpreset"),
              preset::buildPresetFile(preset::audioModuleTextLinux(), {chunk("Comp", componentState(3, {}))}));
    const RunResult full = runRender({fFolder.path("in.wav"), fFolder.path("out.wav"), "--preset", fFolder.path("full.vstpreset")});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(full.err, "");
    // componentState(3, {}) stores index 3, shown to the user as program 04.
    EXPECT_EQ(full.out.rfind("hestran-render: preset full.vstpreset (program 04 - Beat ya procesado)\n", 0), 0u) << full.out;
}

TEST_F(RenderPreset, FilesThatAreNoPresetOfOursAreRefusedByName)
{
    const preset::Bytes state = componentState(1, {});
    const preset::Bytes good = preset::buildPresetFile(preset::audioModuleTextLinux(), {chunk("Comp", state)});
    struct BadPreset
    {
        const char* name;
        preset::Bytes bytes;
        const char* message;  // besides the file's name
    };
    const std::string otherBlock = "__dpf_program__";
    // Each case fails at a different point: a foreign class id, a file cut in half, no Comp chunk,
    // no preset container at all, and a sound container around 40 bytes that are no state block.
    const BadPreset cases[] = {
        {"other.vstpreset", preset::buildPresetFile("0123456789ABCDEF0123456789ABCDEF", {chunk("Comp", state)}), ""},
        {"cut.vstpreset", preset::Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), ""},
        {"info-only.vstpreset", preset::buildPresetFile(preset::audioModuleTextLinux(), {chunk("Info", infoXml("x"))}), ""},
        {"text.vstpreset", preset::Bytes(otherBlock.begin(), otherBlock.end()), ""},
        {"bad-state.vstpreset",
         preset::buildPresetFile(preset::audioModuleTextLinux(), {chunk("Comp", preset::Bytes(40, 'x'))}),
         "the plug-in state inside it cannot be read"},
    };
    // An earlier output is put in place so that each refusal can be seen to leave it untouched.
    writeBytes(fFolder.path("out.wav"), "the old mix");
    for (const BadPreset& bad : cases)
    {
        writeFile(fFolder.path(bad.name), bad.bytes);
        const RunResult run = runRender({fFolder.path("in.wav"), fFolder.path("out.wav"), "--preset", fFolder.path(bad.name)});
        EXPECT_EQ(run.exitCode, 1) << bad.name << ": " << run.err;
        EXPECT_NE(run.err.find(fFolder.path(bad.name)), std::string::npos) << bad.name << ": " << run.err;
        EXPECT_NE(run.err.find(bad.message), std::string::npos) << bad.name << ": " << run.err;
        EXPECT_EQ(readBytes(fFolder.path("out.wav")), "the old mix") << bad.name;
        EXPECT_EQ(fFolder.partialFiles(), std::vector<std::string>{}) << bad.name;
    }
    // A path that was never created must be reported with the system's own error text.
    const RunResult missing = runRender({fFolder.path("in.wav"), fFolder.path("out.wav"), "--preset", fFolder.path("none.vstpreset")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(fFolder.path("none.vstpreset") + ": No such file or directory"), std::string::npos) << missing.err;
}

} // namespace
