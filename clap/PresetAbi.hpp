// The CLAP preset-discovery factory and the preset-load extension, declared from the
// published CLAP interface (stable since CLAP 1.2): the kit's CLAP 1.1 headers have neither.
// The names carry our prefix, so that a later kit with these declarations does not clash.
// A field out of place would go unnoticed by every compiler and crash a host's preset
// browser, so each record's layout is checked below for the 64-bit systems we build for.
#pragma once

#include "clap/ClapHeaders.hpp"

#include <cstddef>
#include <cstdint>

extern "C" {

// The published ids, and the draft ids that hosts of the CLAP 1.1 era asked for.
static const char kClapPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
// Differs from the published id in its text, while the same factory table answers both, so the
// records below have to suit either kind of host.
static const char kClapPresetDiscoveryFactoryIdDraft[] = "clap.preset-discovery-factory/draft-2";
static const char kClapExtPresetLoad[] = "clap.preset-load/2";
// HestranClap::init asks the host for this one after the published id has returned null, and reads
// the result through the same record.
static const char kClapExtPresetLoadDraft[] = "clap.preset-load.draft/2";

// Where presets live: files, or inside the plug-in (then the location text is null).
enum : uint32_t
{
    // HestranClap::loadPreset refuses this kind, and any other except kClapPresetLocationPlugin,
    // through the host's on_error.
    kClapPresetLocationFile = 0,
    kClapPresetLocationPlugin = 1,
};

// One bit each, so that a preset or location can carry several: factory content marked as favorite
// is 1 | 8 = 9.
enum : uint32_t
{
    kClapPresetIsFactoryContent = 1u << 0,
    kClapPresetIsUserContent = 1u << 1,
    kClapPresetIsDemoContent = 1u << 2,
    kClapPresetIsFavorite = 1u << 3,
};

// Seconds since the UNIX epoch; 0 for unknown.
typedef uint64_t hestran_clap_timestamp;

// Names the plug-in a preset belongs to. The abi text is needed because the id alone does not say
// which plug-in format it comes from.
typedef struct hestran_clap_universal_plugin_id
{
    const char* abi;  // "clap", "vst3", ...
    const char* id;
} hestran_clap_universal_plugin_id_t;

// The host's side of a metadata query: the provider calls these functions and passes the receiver
// itself as first argument, so that the host finds its own data in receiver_data. A preset is
// opened with begin_preset, and the calls after it describe that preset until the next
// begin_preset. The members are found by position, so their order must stay as it is.
typedef struct hestran_clap_preset_discovery_metadata_receiver
{
    void* receiver_data;
    void(CLAP_ABI* on_error)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                             int32_t os_error, const char* error_message);
    // False: the provider calls nothing more on this receiver.
    bool(CLAP_ABI* begin_preset)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                 const char* name, const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                  const hestran_clap_universal_plugin_id_t* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                     const char* soundpack_id);
    void(CLAP_ABI* set_flags)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                              uint32_t flags);
    void(CLAP_ABI* add_creator)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                const char* creator);
    void(CLAP_ABI* set_description)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                    const char* description);
    void(CLAP_ABI* set_timestamps)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                   hestran_clap_timestamp creation_time, hestran_clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                const char* feature);
    void(CLAP_ABI* add_extra_info)(const struct hestran_clap_preset_discovery_metadata_receiver* receiver,
                                   const char* key, const char* value);
} hestran_clap_preset_discovery_metadata_receiver_t;

// Describes a kind of preset file to the indexer. Presets that live inside the plug-in need none.
typedef struct hestran_clap_preset_discovery_filetype
{
    const char* name;
    const char* description;
    const char* file_extension;
} hestran_clap_preset_discovery_filetype_t;

// Both 32-bit fields are followed by a pointer, so each is padded by 4 bytes: flags at 0, name at
// 8, kind at 16, location at 24, 32 bytes in all.
typedef struct hestran_clap_preset_discovery_location
{
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;
} hestran_clap_preset_discovery_location_t;

// The 4 bytes of flags and 4 of padding, six pointers and the timestamp make 8 + 48 + 8 = 64
// bytes.
typedef struct hestran_clap_preset_discovery_soundpack
{
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    hestran_clap_timestamp release_timestamp;
} hestran_clap_preset_discovery_soundpack_t;

// The version takes 12 bytes and the pointer after it starts at the next multiple of 8, so id sits
// at 16 and the record ends at 40.
typedef struct hestran_clap_preset_discovery_provider_descriptor
{
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} hestran_clap_preset_discovery_provider_descriptor_t;

// Made by the factory's create and given back through destroy, with init called before any
// metadata is asked for. In init the provider declares its locations to the indexer; get_metadata
// is then called for a location and reports its presets to the receiver.
typedef struct hestran_clap_preset_discovery_provider
{
    const hestran_clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    bool(CLAP_ABI* init)(const struct hestran_clap_preset_discovery_provider* provider);
    void(CLAP_ABI* destroy)(const struct hestran_clap_preset_discovery_provider* provider);
    bool(CLAP_ABI* get_metadata)(const struct hestran_clap_preset_discovery_provider* provider,
                                 uint32_t location_kind, const char* location,
                                 const hestran_clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void*(CLAP_ABI* get_extension)(const struct hestran_clap_preset_discovery_provider* provider,
                                         const char* extension_id);
} hestran_clap_preset_discovery_provider_t;

// The host's side of discovery, handed to the factory's create. As in the provider descriptor, the
// 12-byte version is padded to 16; the eight-byte pointers follow, so indexer_data lies at 16 + 4
// * 8 = 48 and declare_location at 64.
typedef struct hestran_clap_preset_discovery_indexer
{
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const struct hestran_clap_preset_discovery_indexer* indexer,
                                     const hestran_clap_preset_discovery_filetype_t* filetype);
    bool(CLAP_ABI* declare_location)(const struct hestran_clap_preset_discovery_indexer* indexer,
                                     const hestran_clap_preset_discovery_location_t* location);
    bool(CLAP_ABI* declare_soundpack)(const struct hestran_clap_preset_discovery_indexer* indexer,
                                      const hestran_clap_preset_discovery_soundpack_t* soundpack);
    const void*(CLAP_ABI* get_extension)(const struct hestran_clap_preset_discovery_indexer* indexer,
                                         const char* extension_id);
} hestran_clap_preset_discovery_indexer_t;

// The table a host gets for either factory id. It reads the descriptors by index below count, then
// passes a descriptor's id to create as provider_id.
typedef struct hestran_clap_preset_discovery_factory
{
    uint32_t(CLAP_ABI* count)(const struct hestran_clap_preset_discovery_factory* factory);
    const hestran_clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
        const struct hestran_clap_preset_discovery_factory* factory, uint32_t index);
    const hestran_clap_preset_discovery_provider_t*(CLAP_ABI* create)(
        const struct hestran_clap_preset_discovery_factory* factory,
        const hestran_clap_preset_discovery_indexer_t* indexer, const char* provider_id);
} hestran_clap_preset_discovery_factory_t;

// The plug-in's half of preset loading. The load key is the text the provider gave to
// begin_preset, so both sides must agree on its form; here factoryProgramFromLoadKey reads it.
typedef struct hestran_clap_plugin_preset_load
{
    // [main-thread]
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
} hestran_clap_plugin_preset_load_t;

// The host's half of preset loading. HestranClap::loadPreset answers with one of the two calls:
// on_error with a message and os_error 0 when it refuses, loaded once the program is in place.
// Both pass on the location and key as they came in, and each pointer is tested for null before
// use.
typedef struct hestran_clap_host_preset_load
{
    // [main-thread]
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* msg);
    // [main-thread]
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
} hestran_clap_host_preset_load_t;

}

// The layouts of the published headers on LP64 and LLP64 (Linux and Windows on 64-bit
// processors): pointers and 64-bit numbers at 8-byte steps, a 32-bit field padded to 8.
#define HESTRAN_CLAP_FIELD_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " sits where CLAP puts it")
// A 32-bit build stops here, since pointers of 4 bytes would move nearly every offset below.
static_assert(sizeof(void*) == 8, "the CLAP layouts below are checked for 64-bit systems");
// Three 32-bit numbers; the offsets of the records that start with a version build on this size.
static_assert(sizeof(clap_version_t) == 12);
static_assert(sizeof(hestran_clap_universal_plugin_id_t) == 16);
// Eleven pointers of 8 bytes. The size catches a missing or extra member but not two that changed
// places, which is why some offsets are checked as well.
static_assert(sizeof(hestran_clap_preset_discovery_metadata_receiver_t) == 88);
// Behind receiver_data at 0 and on_error at 8. These checks compare positions and not parameter
// lists, so a changed signature still compiles.
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_metadata_receiver_t, begin_preset, 16);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_metadata_receiver_t, set_flags, 40);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_metadata_receiver_t, set_timestamps, 64);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_metadata_receiver_t, add_extra_info, 80);
static_assert(sizeof(hestran_clap_preset_discovery_filetype_t) == 24);
static_assert(sizeof(hestran_clap_preset_discovery_location_t) == 32);
// Shows the padding behind flags: without it, name would start at 4.
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_location_t, name, 8);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_location_t, kind, 16);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_location_t, location, 24);
static_assert(sizeof(hestran_clap_preset_discovery_soundpack_t) == 64);
// The last field, so a member lost or added before it shows up here: 8 + 6 * 8 = 56.
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_soundpack_t, release_timestamp, 56);
static_assert(sizeof(hestran_clap_preset_discovery_provider_descriptor_t) == 40);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_provider_descriptor_t, id, 16);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_provider_descriptor_t, vendor, 32);
static_assert(sizeof(hestran_clap_preset_discovery_provider_t) == 48);
// The fifth of six pointers: desc, provider_data, init and destroy fill the first 32 bytes.
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_provider_t, get_metadata, 32);
static_assert(sizeof(hestran_clap_preset_discovery_indexer_t) == 88);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_indexer_t, name, 16);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_indexer_t, indexer_data, 48);
HESTRAN_CLAP_FIELD_AT(hestran_clap_preset_discovery_indexer_t, declare_location, 64);
static_assert(sizeof(hestran_clap_preset_discovery_factory_t) == 24);
static_assert(sizeof(hestran_clap_plugin_preset_load_t) == 8);
static_assert(sizeof(hestran_clap_host_preset_load_t) == 16);
// Tells the two function pointers apart: swapped, the total of 16 would still hold, and a
// successful load would call the host's error function.
HESTRAN_CLAP_FIELD_AT(hestran_clap_host_preset_load_t, loaded, 8);
#undef HESTRAN_CLAP_FIELD_AT
