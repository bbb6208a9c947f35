// The preset provider: constant data, so every call is thread-safe as the factory must be,
// and a crawl costs five rounds of calls into the host's receiver.
#include "clap/FactoryPresets.hpp"

#include "clap/ClapIdentity.hpp"
#include "plugin/ParamSpecs.hpp"

#include <iterator>
#include <string_view>

namespace quorvel::clap {

namespace {

// What each program is for, in the editor's language, for the host's preset browser.
constexpr const char* kProgramDescriptions[] = {
    "Punto de partida equilibrado para el bus instrumental",
    "Graves y 808 firmes, sin acumulacion en el low end",
    "Ataques de bateria destacados, con mas pegada",
    "Un toque ligero para un beat que ya viene procesado",
    "Sin procesar: la entrada intacta, para comparar",
};
// The array takes its size from its entries and is read by program index, so a program added
// without a text stops the build instead of reading past the end.
static_assert(std::size(kProgramDescriptions) == kProgramCount, "one description per factory program");

// Each key must sit at the index of its program: the crawl hands out the key at that position and
// factoryProgramFromLoadKey turns it back into the position.
constexpr const char* kLoadKeys[] = {"0", "1", "2", "3", "4"};
static_assert(std::size(kLoadKeys) == kProgramCount, "one load key per factory program");

// How many of the programs the crawl lists: all of them, but in a test build made for a
// validator that cannot read a list of more than one.
#ifdef HESTRAN_CLAP_LISTED_PROGRAMS
constexpr uint32_t kListedPrograms = HESTRAN_CLAP_LISTED_PROGRAMS;
#else
constexpr uint32_t kListedPrograms = kProgramCount;
#endif
// The lower bound keeps the list from being empty, the upper one keeps the crawl inside the name,
// key and description tables.
static_assert(kListedPrograms >= 1 && kListedPrograms <= kProgramCount);

constexpr const char* kProviderId = "quorvel.hestran.factory-programs";

const hestran_clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    CLAP_VERSION_INIT, kProviderId, "Quorvel Hestran factory programs", kVendor,
};

// The null location goes with the plug-in kind: providerMetadata refuses a location that is not
// null.
const hestran_clap_preset_discovery_location_t kFactoryLocation = {
    kClapPresetIsFactoryContent, "Quorvel Hestran factory programs", kClapPresetLocationPlugin, nullptr,
};

// The C table and the host's indexer share one allocation. The table's provider_data points back
// to the whole object, which is how the callbacks find the indexer and how destroy frees it.
struct Provider
{
    hestran_clap_preset_discovery_provider_t table;
    const hestran_clap_preset_discovery_indexer_t* indexer;
};

const hestran_clap_preset_discovery_indexer_t* indexerOf(const hestran_clap_preset_discovery_provider_t* provider)
{
    return static_cast<const Provider*>(provider->provider_data)->indexer;
}

// Declares the one location, which the host then passes to providerMetadata. Init fails if the
// indexer lacks the callback or turns the location down.
bool providerInit(const hestran_clap_preset_discovery_provider_t* provider)
{
    const hestran_clap_preset_discovery_indexer_t* indexer = indexerOf(provider);
    return indexer->declare_location != nullptr && indexer->declare_location(indexer, &kFactoryLocation);
}

// The table lies inside the deleted object, so the host's provider pointer is dead after this
// call.
void providerDestroy(const hestran_clap_preset_discovery_provider_t* provider)
{
    delete static_cast<Provider*>(provider->provider_data);
}

void reportError(const hestran_clap_preset_discovery_metadata_receiver_t* receiver, const char* message)
{
    if (receiver->on_error != nullptr)
        receiver->on_error(receiver, 0, message);
}

// Reports one preset per listed program. A wrong location is an error, but a host that stops the
// list early still gets true.
bool providerMetadata(const hestran_clap_preset_discovery_provider_t*, uint32_t kind, const char* location,
                      const hestran_clap_preset_discovery_metadata_receiver_t* receiver)
{
    if (receiver == nullptr)
        return false;
    if (kind != kClapPresetLocationPlugin || location != nullptr)
    {
        reportError(receiver, "Quorvel Hestran keeps its presets inside the plug-in; this location is not its own");
        return false;
    }
    // Built once for all presets but local to this call, so a receiver that wants to keep the id
    // must copy it.
    const hestran_clap_universal_plugin_id_t pluginId = {"clap", kPluginId};
    for (uint32_t program = 0; program < kListedPrograms; ++program)
    {
        // A host that has heard enough says so by answering false.
        if (!receiver->begin_preset(receiver, kProgramNames[program], kLoadKeys[program]))
            return true;
        // These calls describe the preset begun last, so they must follow its begin_preset and
        // come before the next one.
        receiver->add_plugin_id(receiver, &pluginId);
        receiver->set_flags(receiver, kClapPresetIsFactoryContent);
        receiver->add_creator(receiver, kVendor);
        receiver->set_description(receiver, kProgramDescriptions[program]);
        receiver->add_feature(receiver, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
    }
    return true;
}

const void* providerExtension(const hestran_clap_preset_discovery_provider_t*, const char*) { return nullptr; }

uint32_t factoryCount(const hestran_clap_preset_discovery_factory_t*) { return 1; }

const hestran_clap_preset_discovery_provider_descriptor_t* factoryDescriptor(
    const hestran_clap_preset_discovery_factory_t*, uint32_t index)
{
    return index == 0 ? &kProviderDescriptor : nullptr;
}

// The caller owns the result and gives it back through the table's destroy. An unknown id or a
// null argument yields null and allocates nothing.
const hestran_clap_preset_discovery_provider_t* factoryCreate(
    const hestran_clap_preset_discovery_factory_t*, const hestran_clap_preset_discovery_indexer_t* indexer,
    const char* providerId)
{
    if (indexer == nullptr || providerId == nullptr || std::string_view(providerId) != kProviderId)
        return nullptr;
    auto* provider = new Provider{{}, indexer};
    // The table is filled in a second step because provider_data needs the address of the object
    // that holds it.
    provider->table = {&kProviderDescriptor, provider,          providerInit, providerDestroy,
                       providerMetadata,     providerExtension};
    return &provider->table;
}

const hestran_clap_preset_discovery_factory_t kFactory = {factoryCount, factoryDescriptor, factoryCreate};

} // namespace

const hestran_clap_preset_discovery_factory_t* presetDiscoveryFactory() noexcept { return &kFactory; }

// Accepts only an exact key: "3" passes over candidates 0 to 2 and sets program to 3, while "03"
// or "5" returns false and leaves program as it was.
bool factoryProgramFromLoadKey(const char* loadKey, uint32_t& program) noexcept
{
    if (loadKey == nullptr)
        return false;
    // Runs over kProgramCount, not kListedPrograms, so a program left out of the crawl can still
    // be loaded by its key.
    for (uint32_t candidate = 0; candidate < kProgramCount; ++candidate)
    {
        if (std::string_view(loadKey) == kLoadKeys[candidate])
        {
            program = candidate;
            return true;
        }
    }
    return false;
}

} // namespace quorvel::clap
