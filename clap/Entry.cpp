// The module's entry point clap_entry, its factory with one plug-in descriptor, and the
// preset-discovery factory that lists the factory programs.
#include "clap/ClapIdentity.hpp"
#include "clap/FactoryPresets.hpp"
#include "clap/HestranClap.hpp"

#include <cstring>
#include <mutex>

namespace quorvel::clap {

namespace {

const char* kFeatures[] = {
    CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO,  CLAP_PLUGIN_FEATURE_EQUALIZER,
    CLAP_PLUGIN_FEATURE_COMPRESSOR,   CLAP_PLUGIN_FEATURE_LIMITER, nullptr,
};

// The processor's own description, asked once when the module is initialised: written in
// one place, the processor.
char gDescription[512] = "";

std::mutex gEntryMutex;
int gEntryCount = 0;

void readDescription()
{
    const kit::ProcessorHost identity;
    const char* text = identity.exporter().getDescription();
    std::strncpy(gDescription, text != nullptr ? text : "", sizeof(gDescription) - 1);
}

} // namespace

extern const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT, kPluginId, kPluginName, kVendor, kUrl, "", "", kVersionText, gDescription, kFeatures,
};

namespace {

uint32_t factoryCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t* factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (host == nullptr || id == nullptr || std::strcmp(id, kPluginId) != 0
        || !clap_version_is_compatible(host->clap_version))
        return nullptr;
    return (new HestranClap(host))->plugin();
}

const clap_plugin_factory_t kFactory = {factoryCount, factoryDescriptor, factoryCreate};

// A host may initialise the module more than once; the description is read the first time.
bool entryInit(const char*)
{
    const std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount++ == 0 && gDescription[0] == '\0')
        readDescription();
    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount > 0)
        --gEntryCount;
}

const void* entryFactory(const char* id)
{
    if (id == nullptr)
        return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &kFactory;
    if (std::strcmp(id, kClapPresetDiscoveryFactoryId) == 0 || std::strcmp(id, kClapPresetDiscoveryFactoryIdDraft) == 0)
        return presetDiscoveryFactory();
    return nullptr;
}

} // namespace

} // namespace quorvel::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    quorvel::clap::entryInit,
    quorvel::clap::entryDeinit,
    quorvel::clap::entryFactory,
};
