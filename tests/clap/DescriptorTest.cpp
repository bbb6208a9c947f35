// The module as a host first sees it: the entry, the factory's one descriptor, the audio
// ports, latency and tail.
#include "tests/clap/ClapTestHost.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvel::claptest {
namespace {

// The load is asserted first, with the loader's message, because everything after it goes through
// the entry and the factory.
TEST(ClapEntry, FactoryOffersOneDescriptorWithTheProductsIdentity)
{
    const ClapModule& module = builtModule();
    ASSERT_TRUE(module.loaded()) << module.error();
    EXPECT_TRUE(clap_version_is_compatible(module.entry()->clap_version));
    EXPECT_EQ(module.entry()->get_factory("no.such.factory"), nullptr);

    const clap_plugin_factory_t* factory = module.factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // With a count of 1, index 1 is the first one past the end and must give null.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "quorvel.hestran");
    EXPECT_STREQ(descriptor->name, "Quorvel Hestran");
    EXPECT_STREQ(descriptor->vendor, "Quorvel");
    ASSERT_NE(descriptor->url, nullptr);
    EXPECT_STREQ(descriptor->url, "");
    EXPECT_STREQ(descriptor->version, "0.1.2");
    EXPECT_STREQ(descriptor->description,
                 "Quorvel Hestran: instrumental bus balance, low-end control, transient emphasis, "
                 "tonal cleanup and sample-peak headroom. 0.1.1 beta.");

    std::vector<std::string> features;
    // The list has no count; a null pointer ends it.
    for (const char* const* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    // Comparing whole vectors also fixes the order and rejects an extra feature.
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "stereo", "equalizer", "compressor", "limiter"}));
}

TEST(ClapEntry, OnlyItsOwnIdCreatesAPlugin)
{
    TestHost host;
    const clap_plugin_factory_t* factory = builtModule().factory();
    // One character differs from the real id, a hyphen in place of the dot, so a near match is not
    // enough.
    EXPECT_EQ(factory->create_plugin(factory, host.host(), "quorvel-hestran"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.host(), ""), nullptr);
    // The id is right here, so the null host alone has to cause the refusal.
    EXPECT_EQ(factory->create_plugin(factory, nullptr, "quorvel.hestran"), nullptr);
    // The counterpart to the refusals: PluginInstance asks the same factory with the exact id and
    // also runs init.
    PluginInstance instance(host);
    ASSERT_NE(instance.plugin(), nullptr);
    EXPECT_TRUE(instance.initialised());
    EXPECT_STREQ(instance.plugin()->desc->id, "quorvel.hestran");
}

TEST(ClapPorts, OneStereoPortEachWayIn32BitAndInPlace)
{
    TestHost host;
    PluginInstance instance(host);
    const auto* ports = instance.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    for (const bool input : {true, false})
    {
        // Names the direction in a failure message, since both passes run the same checks.
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(ports->count(instance.plugin(), input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(instance.plugin(), 0, input, &info));
        EXPECT_STREQ(info.name, input ? "Audio Input" : "Audio Output");
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        // The whole flag word is compared, so any flag besides the main one fails the test.
        EXPECT_EQ(info.flags, static_cast<uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));  // no 64-bit flag
        // CLAP_INVALID_ID would mean that the port has no in-place partner.
        EXPECT_NE(info.in_place_pair, CLAP_INVALID_ID);
        clap_audio_port_info_t other{};
        EXPECT_FALSE(ports->get(instance.plugin(), 1, input, &other));
        // The in-place partner is the port of the other direction.
        clap_audio_port_info_t partner{};
        // The port is looked up in the opposite direction and its id compared. As the loop runs
        // both ways, input must name output and output must name input.
        ASSERT_TRUE(ports->get(instance.plugin(), 0, !input, &partner));
        EXPECT_EQ(info.in_place_pair, partner.id);
    }
}

TEST(ClapPorts, NoLatencyNoTailAndNoNotePorts)
{
    TestHost host;
    PluginInstance instance(host);
    const auto* latency = instance.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    // Activated before the query, since CLAP ties reading the latency to an active plug-in.
    ASSERT_TRUE(instance.activate(48000.0));
    EXPECT_EQ(latency->get(instance.plugin()), 0u);
    // Stands in for CLAP's tail extension struct, whose only member is this function pointer; its
    // header is not among the includes.
    struct Tail
    {
        uint32_t (*get)(const clap_plugin_t*);
    };
    const auto* tail = instance.extension<Tail>("clap.tail");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->get(instance.plugin()), 0u);
    // With void as the type, only the presence of the extension is tested.
    EXPECT_EQ(instance.extension<void>("clap.note-ports"), nullptr);
    EXPECT_EQ(instance.extension<void>("clap.preset-discovery-factory"), nullptr);
}

} // namespace
} // namespace quorvel::claptest
