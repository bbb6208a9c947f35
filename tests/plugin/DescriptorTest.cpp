// What the processor tells the kit about itself: identity, ports, parameters, programs.
#include "plugin/PluginIds.hpp"
#include "tests/plugin/ExporterFixture.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Pins what a host can read from the processor before any audio runs. Identity, ports and program
// names are compared with literals, so changing one of them means changing it here too. Parameter
// names, units and ranges are compared with kParamSpecs instead, so an edit to that table passes
// as long as the exporter reports it. The last test builds no processor and holds two tables
// against each other.
TEST(Descriptor, Identity)
{
    const auto exporter = makeExporter();
    EXPECT_STREQ(exporter->getName(), "Quorvel Hestran");
    EXPECT_STREQ(exporter->getLabel(), "QuorvelHestran");
    EXPECT_STREQ(exporter->getMaker(), "Quorvel");
    EXPECT_STREQ(exporter->getHomePage(), "");
    EXPECT_STREQ(exporter->getDescription(),
                 "Quorvel Hestran: instrumental bus balance, low-end control, transient emphasis, "
                 "tonal cleanup and sample-peak headroom. 0.1.1 beta.");
    EXPECT_GT(std::string(exporter->getLicense()).size(), 10u);
    EXPECT_EQ(exporter->getVersion(), 258u);
    EXPECT_EQ(exporter->getUniqueId(), 1366706291);
    EXPECT_EQ(kBrandId, 0x5176726Cu);
}

TEST(Descriptor, FourStereoPorts)
{
    const auto exporter = makeExporter();
    const char* names[4] = {"Audio Input 1", "Audio Input 2", "Audio Output 1", "Audio Output 2"};
    const char* symbols[4] = {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The first argument selects inputs or outputs and the second the index on that side: i =
        // 2 gives (false, 0), the first output.
        const auto& port = exporter->getAudioPort(i < 2, i % 2);
        EXPECT_STREQ(port.name.buffer(), names[i]);
        EXPECT_STREQ(port.symbol.buffer(), symbols[i]);
        EXPECT_EQ(port.groupId, DISTRHO::kPortGroupStereo);
    }
    // An assertion, so that the test ends here instead of asking for group 0 when there is none.
    ASSERT_EQ(exporter->getPortGroupCount(), 1u);
    EXPECT_STREQ(exporter->getPortGroupByIndex(0).name.buffer(), "Stereo");
    EXPECT_STREQ(exporter->getPortGroupByIndex(0).symbol.buffer(), "dpf_stereo");
}

TEST(Descriptor, ParametersFollowTheTable)
{
    const auto exporter = makeExporter();
    ASSERT_EQ(exporter->getParameterCount(), kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i)
    {
        const ParamSpec& spec = kParamSpecs[i];
        SCOPED_TRACE(spec.symbol);
        EXPECT_STREQ(exporter->getParameterName(i).buffer(), spec.name);
        EXPECT_STREQ(exporter->getParameterSymbol(i).buffer(), spec.symbol);
        EXPECT_STREQ(exporter->getParameterUnit(i).buffer(), spec.unit);
        EXPECT_STREQ(exporter->getParameterShortName(i).buffer(), "");
        EXPECT_EQ(exporter->getParameterRanges(i).min, spec.minimum);
        EXPECT_EQ(exporter->getParameterRanges(i).max, spec.maximum);
        EXPECT_EQ(exporter->getParameterRanges(i).def, spec.defaultValue);
        // The position in the table decides the flags: 0 to 8 are automatable controls, 9 is the
        // bypass switch and adds the boolean bit, and 10 upwards are outputs that a host only
        // reads. Moving a parameter across these borders breaks this line and the designation
        // check below.
        const uint32_t hints = i < 9 ? 0x01u : i == 9 ? 0x03u : 0x10u;
        EXPECT_EQ(exporter->getParameterHints(i), hints);
        EXPECT_EQ(exporter->getParameterDesignation(i),
                  i == 9 ? DISTRHO::kParameterDesignationBypass : DISTRHO::kParameterDesignationNull);
    }
}

TEST(Descriptor, ProgramNames)
{
    const auto exporter = makeExporter();
    ASSERT_EQ(exporter->getProgramCount(), 5u);
    const char* names[5] = {"01 - Instrumental equilibrada", "02 - Graves y 808", "03 - Bateria con pegada",
                            "04 - Beat ya procesado", "05 - Referencia original"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(exporter->getProgramName(i).buffer(), names[i]);
}

TEST(Descriptor, ProgramZeroEqualsTheDefaults)
{
    // The comparison is exact, so a default changed in kParamSpecs needs the same value in row 0.
    for (uint32_t i = 0; i < kControlCount; ++i)
        EXPECT_EQ(kFactoryPrograms[0][i], kParamSpecs[i].defaultValue) << kParamSpecs[i].symbol;
}

} // namespace
