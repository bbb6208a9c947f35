// The factory programs as a CLAP host's preset browser meets them: the preset-discovery
// factory crawled the way an indexer does it, then each preset loaded through preset-load.
#include "tests/clap/ClapTestHost.hpp"

#include "plugin/ParamSpecs.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorvel::claptest {
namespace {

// Drives the plug-in's CLAP preset discovery from the host's side and then loads what it found. A
// provider created by the factory declares its location to the recording indexer, and get_metadata
// reports the presets to the recording receiver; both keep what they are told for the tests to
// compare. The load keys gathered that way go to the preset-load extension, and the result is read
// back as parameter values and saved state. The indexer and the receiver hand out tables that hold
// a pointer to their owner, so they must stay in place for as long as a table is in use.
const hestran_clap_preset_discovery_factory_t* discoveryFactory(const char* id)
{
    const clap_plugin_entry_t* entry = builtModule().entry();
    return entry != nullptr ? static_cast<const hestran_clap_preset_discovery_factory_t*>(entry->get_factory(id))
                            : nullptr;
}

// The indexer's side: what the provider declares.
struct RecordingIndexer
{
    struct Location
    {
        uint32_t flags;
        std::string name;
        uint32_t kind;
        bool locationIsNull;
    };
    std::vector<Location> locations;
    int fileTypes = 0;
    int soundPacks = 0;

    // The entries are filled by position, so they must follow the order of the struct's members.
    // Passing this as the indexer data is what lets the captureless callbacks find their object
    // again through self.
    hestran_clap_preset_discovery_indexer_t table{
        CLAP_VERSION_INIT, "Hestran test indexer", "Quorvel", "", "1", this,
        [](const hestran_clap_preset_discovery_indexer_t* indexer, const hestran_clap_preset_discovery_filetype_t*) {
            ++self(indexer)->fileTypes;
            return true;
        },
        [](const hestran_clap_preset_discovery_indexer_t* indexer, const hestran_clap_preset_discovery_location_t* at) {
            self(indexer)->locations.push_back({at->flags, at->name != nullptr ? at->name : "", at->kind,
                                                at->location == nullptr});
            return true;
        },
        [](const hestran_clap_preset_discovery_indexer_t* indexer, const hestran_clap_preset_discovery_soundpack_t*) {
            ++self(indexer)->soundPacks;
            return true;
        },
        [](const hestran_clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; },
    };

    static RecordingIndexer* self(const hestran_clap_preset_discovery_indexer_t* indexer)
    {
        return static_cast<RecordingIndexer*>(indexer->indexer_data);
    }
};

// The metadata receiver's side: every call, per preset.
struct RecordingReceiver
{
    struct Preset
    {
        std::string name;
        std::string loadKey;
        std::vector<std::string> pluginIds;  // "abi:id"
        std::vector<uint32_t> flags;
        std::vector<std::string> creators;
        std::string description;
        std::vector<std::string> features;
    };
    std::vector<Preset> presets;
    std::vector<std::string> errors;
    int callsOutsideAPreset = 0;
    // begin_preset answers false from this preset on (-1: never).
    int refuseFrom = -1;
    int beginCalls = 0;

    // Gives the per-preset callbacks a target in every case. Before the first accepted preset, the
    // call is counted as misplaced and its data goes to fDiscard, so a test can report it instead
    // of touching the back of an empty vector.
    Preset* current()
    {
        if (presets.empty())
            ++callsOutsideAPreset;
        return presets.empty() ? &fDiscard : &presets.back();
    }

    using Receiver = hestran_clap_preset_discovery_metadata_receiver_t;
    static RecordingReceiver* self(const Receiver* receiver)
    {
        return static_cast<RecordingReceiver*>(receiver->receiver_data);
    }

    Receiver table{
        this,
        [](const Receiver* r, int32_t, const char* message) { self(r)->errors.emplace_back(message); },
        [](const Receiver* r, const char* name, const char* key) {
            RecordingReceiver* me = self(r);
            // With refuseFrom at 2, the calls numbered 0 and 1 pass and the third is refused,
            // leaving beginCalls at 3. The count goes up for the refused call too, which is how a
            // test sees whether the provider went on asking. While refuseFrom is negative, nothing
            // is counted.
            if (me->refuseFrom >= 0 && me->beginCalls++ >= me->refuseFrom)
                return false;
            me->presets.push_back({name != nullptr ? name : "(null)", key != nullptr ? key : "(null)", {}, {}, {}, {}, {}});
            return true;
        },
        [](const Receiver* r, const hestran_clap_universal_plugin_id_t* id) {
            self(r)->current()->pluginIds.push_back(std::string(id->abi) + ":" + id->id);
        },
        [](const Receiver* r, const char*) { self(r)->current(); },
        [](const Receiver* r, uint32_t flags) { self(r)->current()->flags.push_back(flags); },
        [](const Receiver* r, const char* creator) { self(r)->current()->creators.emplace_back(creator); },
        [](const Receiver* r, const char* text) { self(r)->current()->description = text; },
        [](const Receiver* r, hestran_clap_timestamp, hestran_clap_timestamp) { self(r)->current(); },
        [](const Receiver* r, const char* feature) { self(r)->current()->features.emplace_back(feature); },
        [](const Receiver* r, const char*, const char*) { self(r)->current(); },
    };

private:
    Preset fDiscard;
};

// A provider made and initialised by the factory for an indexer, destroyed with the object.
class Provider
{
public:
    // The provider is handed the address of the indexer's table, so the indexer must outlive this
    // object; the tests declare it first, which makes it the last to be destroyed.
    explicit Provider(RecordingIndexer& indexer)
    {
        const auto* factory = discoveryFactory(kClapPresetDiscoveryFactoryId);
        if (factory == nullptr || factory->count(factory) != 1)
            return;
        fProvider = factory->create(factory, &indexer.table, factory->get_descriptor(factory, 0)->id);
        // init runs only on a provider that was created. A failed init leaves the pointer set, so
        // the destructor still destroys it.
        fInitialised = fProvider != nullptr && fProvider->init(fProvider);
    }
    ~Provider()
    {
        if (fProvider != nullptr)
            fProvider->destroy(fProvider);
    }
    const hestran_clap_preset_discovery_provider_t* get() const { return fProvider; }
    bool initialised() const { return fInitialised; }

private:
    const hestran_clap_preset_discovery_provider_t* fProvider = nullptr;
    bool fInitialised = false;
};

TEST(PresetDiscovery, TheFactoryHasOneProviderUnderThePublishedAndTheDraftId)
{
    const auto* factory = discoveryFactory(kClapPresetDiscoveryFactoryId);
    ASSERT_NE(factory, nullptr);
    // Both ids must lead to the same factory object, not to two equal ones.
    EXPECT_EQ(discoveryFactory(kClapPresetDiscoveryFactoryIdDraft), factory);
    ASSERT_EQ(factory->count(factory), 1u);
    const auto* descriptor = factory->get_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    EXPECT_STREQ(descriptor->id, "quorvel.hestran.factory-programs");
    EXPECT_STREQ(descriptor->name, "Quorvel Hestran factory programs");
    EXPECT_STREQ(descriptor->vendor, "Quorvel");
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);

    RecordingIndexer indexer;
    EXPECT_EQ(factory->create(factory, &indexer.table, "another.provider"), nullptr);
    EXPECT_EQ(factory->create(factory, nullptr, descriptor->id), nullptr);
    const Provider provider(indexer);
    ASSERT_NE(provider.get(), nullptr);
    EXPECT_EQ(provider.get()->desc, descriptor);
}

TEST(PresetDiscovery, InitDeclaresOneFactoryLocationInsideThePlugin)
{
    RecordingIndexer indexer;
    const Provider provider(indexer);
    ASSERT_TRUE(provider.initialised());
    ASSERT_EQ(indexer.locations.size(), 1u);
    const auto& location = indexer.locations[0];
    EXPECT_EQ(location.kind, kClapPresetLocationPlugin);
    // The programs live inside the plug-in, so there is no path to give, and the tests pass null
    // for the location when they load one too.
    EXPECT_TRUE(location.locationIsNull);
    EXPECT_EQ(location.flags, kClapPresetIsFactoryContent);
    EXPECT_FALSE(location.name.empty());
    EXPECT_EQ(indexer.fileTypes, 0);
    EXPECT_EQ(indexer.soundPacks, 0);
}

TEST(PresetDiscovery, TheLocationListsTheFiveProgramsWithTheirMetadata)
{
    RecordingIndexer indexer;
    const Provider provider(indexer);
    ASSERT_TRUE(provider.initialised());
    RecordingReceiver receiver;
    ASSERT_TRUE(provider.get()->get_metadata(provider.get(), kClapPresetLocationPlugin, nullptr, &receiver.table));

    EXPECT_TRUE(receiver.errors.empty());
    EXPECT_EQ(receiver.callsOutsideAPreset, 0);
    ASSERT_EQ(receiver.presets.size(), kProgramCount);
    // A set drops duplicates, so its size reaches kProgramCount only when no two programs share a
    // key or a description.
    std::set<std::string> keys;
    std::set<std::string> descriptions;
    for (uint32_t program = 0; program < kProgramCount; ++program)
    {
        const auto& preset = receiver.presets[program];
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(preset.name, kProgramNames[program]);
        // Comparing the whole vector also proves that the call came exactly once for the preset.
        EXPECT_EQ(preset.pluginIds, std::vector<std::string>{"clap:quorvel.hestran"});
        EXPECT_EQ(preset.flags, std::vector<uint32_t>{kClapPresetIsFactoryContent});
        EXPECT_EQ(preset.creators, std::vector<std::string>{"Quorvel"});
        EXPECT_FALSE(preset.description.empty());
        EXPECT_EQ(preset.description.find('\n'), std::string::npos);
        keys.insert(preset.loadKey);
        descriptions.insert(preset.description);
    }
    EXPECT_EQ(keys.size(), kProgramCount) << "one load key per program";
    EXPECT_EQ(descriptions.size(), kProgramCount) << "each program says what it is for";
}

TEST(PresetDiscovery, AReceiverThatHasHeardEnoughHearsNoMore)
{
    RecordingIndexer indexer;
    const Provider provider(indexer);
    RecordingReceiver receiver;
    receiver.refuseFrom = 2;
    // A receiver that stops the listing is no failure: get_metadata still answers true, and
    // begin_preset is not tried again after the refusal.
    EXPECT_TRUE(provider.get()->get_metadata(provider.get(), kClapPresetLocationPlugin, nullptr, &receiver.table));
    EXPECT_EQ(receiver.presets.size(), 2u);
    EXPECT_EQ(receiver.beginCalls, 3);
}

TEST(PresetDiscovery, AFileLocationIsNotOurs)
{
    RecordingIndexer indexer;
    const Provider provider(indexer);
    RecordingReceiver receiver;
    // An unsupported kind is refused whether it is the known file kind or the unknown number 7,
    // and the two refusals leave two errors behind.
    EXPECT_FALSE(provider.get()->get_metadata(provider.get(), kClapPresetLocationFile, "/tmp/presets", &receiver.table));
    EXPECT_FALSE(provider.get()->get_metadata(provider.get(), 7, nullptr, &receiver.table));
    EXPECT_TRUE(receiver.presets.empty());
    EXPECT_EQ(receiver.errors.size(), 2u);
}

// The load keys as the crawl hands them out, in program order.
std::vector<std::string> crawledLoadKeys()
{
    RecordingIndexer indexer;
    const Provider provider(indexer);
    RecordingReceiver receiver;
    if (provider.get() == nullptr)
        return {};
    provider.get()->get_metadata(provider.get(), kClapPresetLocationPlugin, nullptr, &receiver.table);
    std::vector<std::string> keys;
    for (const auto& preset : receiver.presets)
        keys.push_back(preset.loadKey);
    return keys;
}

const hestran_clap_plugin_preset_load_t* presetLoad(const PluginInstance& instance)
{
    return instance.extension<hestran_clap_plugin_preset_load_t>(kClapExtPresetLoad);
}

std::string savedProgramNumber(PluginInstance& instance)
{
    const std::vector<uint8_t> block = instance.save();
    const std::string text(block.begin(), block.end());
    // The length is given because the marker ends in a NUL that belongs to it: 15 characters plus
    // that one make 16. Built from the literal alone, the string would stop before it.
    const std::string marker("__dpf_program__\0", 16);
    if (text.compare(0, marker.size(), marker) != 0)
        return "(no program marker)";
    // Takes what lies between the marker and the next NUL. For a state that goes on with 1 and a
    // NUL, the NUL is found at 17, so one character from position 16 is returned.
    return text.substr(marker.size(), text.find('\0', marker.size()) - marker.size());
}

TEST(PresetLoad, EachCrawledPresetLoadsItsProgramAndTheSavedStateNamesIt)
{
    const std::vector<std::string> keys = crawledLoadKeys();
    ASSERT_EQ(keys.size(), kProgramCount);
    TestHost host;
    PluginInstance instance(host);
    ASSERT_TRUE(instance.initialised());
    const auto* load = presetLoad(instance);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(instance.extension<hestran_clap_plugin_preset_load_t>(kClapExtPresetLoadDraft), load);

    // From the last program down, so that every load changes values.
    for (uint32_t program = kProgramCount; program-- > 0;)
    {
        SCOPED_TRACE(kProgramNames[program]);
        // The counts must cover this load alone; without the reset, the rescan count below would
        // add up over the programs.
        host.clearCalls();
        ASSERT_TRUE(load->from_location(instance.plugin(), kClapPresetLocationPlugin, nullptr, keys[program].c_str()));
        for (uint32_t index = 0; index < kControlCount; ++index)
            EXPECT_EQ(instance.value(index), kFactoryPrograms[program][index]) << kParamSpecs[index].symbol;
        EXPECT_EQ(savedProgramNumber(instance), std::to_string(program));
        EXPECT_EQ(host.presetLoadReports().back(), "loaded " + keys[program]);
        EXPECT_EQ(host.callCount("params.rescan"), 1);
    }
    EXPECT_TRUE(host.threadViolations().empty());
}

TEST(PresetLoad, TheSecondProgramSavesTheBlockItsValuesMake)
{
    TestHost host;
    PluginInstance instance(host);
    ASSERT_TRUE(presetLoad(instance)->from_location(instance.plugin(), kClapPresetLocationPlugin, nullptr, "1"));
    // The literals are split after each NUL because a digit straight after \0 would be read as
    // part of the octal escape, making \01 a single byte. The length 164 has to be given since the
    // text contains NULs; it counts the last written \0 but not the terminator the language adds.
    // Only the settable controls appear in the block, not the meters.
    const std::string expected("__dpf_program__\0" "1\0" "__dpf_parameters_begin__\0"
                               "input\0" "0\0" "improve\0" "55\0" "low\0" "65\0" "punch\0" "20\0"
                               "clean\0" "30\0" "definition\0" "0\0" "character\0" "20\0"
                               "mix\0" "100\0" "output\0" "0\0" "bypass\0" "0\0"
                               "__dpf_parameters_end__\0" "\xFE\0",
                               164);
    const std::vector<uint8_t> block = instance.save();
    EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}

// What a host may pass that names no program of ours: refused through on_error, nothing changed.
struct RefusedLoad
{
    const char* what;
    uint32_t kind;
    const char* location;
    const char* key;
};

// The rows with a wrong kind carry the good key 1, so ignoring the kind would load a program and
// fail the test. The key 1x catches a reader that stops after the leading digits.
const RefusedLoad kRefusedLoads[] = {
    {"an unknown key", kClapPresetLocationPlugin, nullptr, "9"},
    {"a key with more after a program's", kClapPresetLocationPlugin, nullptr, "1x"},
    {"an empty key", kClapPresetLocationPlugin, nullptr, ""},
    {"no key", kClapPresetLocationPlugin, nullptr, nullptr},
    {"a program's name as the key", kClapPresetLocationPlugin, nullptr, "02 - Graves y 808"},
    {"a file location", kClapPresetLocationFile, "/tmp/02.preset", "1"},
    {"a file location without a path", kClapPresetLocationFile, nullptr, "1"},
    {"an unknown location kind", 5, nullptr, "1"},
};

TEST(PresetLoad, WhatNamesNoProgramIsRefusedWithTheHostsOnErrorAndChangesNothing)
{
    for (const RefusedLoad& refused : kRefusedLoads)
    {
        SCOPED_TRACE(refused.what);
        TestHost host;
        PluginInstance instance(host);
        // Taken before the load for a byte-for-byte comparison of the whole saved state, which
        // covers the program number as well as the values.
        const std::vector<uint8_t> before = instance.save();
        host.clearCalls();
        EXPECT_FALSE(presetLoad(instance)->from_location(instance.plugin(), refused.kind, refused.location, refused.key));
        EXPECT_EQ(instance.save(), before);
        ASSERT_EQ(host.presetLoadReports().size(), 1u);
        EXPECT_EQ(host.presetLoadReports()[0].rfind("error ", 0), 0u) << host.presetLoadReports()[0];
        // The sample prefix has 9 characters, so the report needs at least 30: a bare code with no
        // explanation fails.
        EXPECT_GT(host.presetLoadReports()[0].size(), std::string("error x: ").size() + 20);
        EXPECT_EQ(host.callCount("params.rescan"), 0);
    }
}

TEST(PresetLoad, AHostWithoutPresetLoadStillGetsTheProgramAndAnAnswer)
{
    TestHost host;
    // Set before the instance exists, so the extension is already missing whenever the plug-in
    // asks the host for it.
    host.offerPresetLoad = false;
    PluginInstance instance(host);
    EXPECT_TRUE(presetLoad(instance)->from_location(instance.plugin(), kClapPresetLocationPlugin, nullptr, "4"));
    // Bypass is off by default, so 1 shows that the program really took effect.
    EXPECT_EQ(instance.value(kParamBypass), 1.0);
    // Keys count from zero, so 5 is one past the last program. With no host extension to report
    // to, the return value is the only answer.
    EXPECT_FALSE(presetLoad(instance)->from_location(instance.plugin(), kClapPresetLocationPlugin, nullptr, "5"));
    EXPECT_TRUE(host.presetLoadReports().empty());
}

} // namespace
} // namespace quorvel::claptest
