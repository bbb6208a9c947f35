// The module's factory and its entry points: the audio module class first, then the edit
// controller class.
#include "vst3/AudioComponent.hpp"
#include "vst3/ClassIds.hpp"
#include "vst3/ComSupport.hpp"
#include "vst3/EditController.hpp"
#include "vst3/ModuleIdentity.hpp"

#include "travesty/factory.h"

#include <cstring>

namespace quorvel::vst3 {

namespace {

// One row per class the module offers. The three class-info methods read the same row, so a host
// that asks through an older or newer factory interface gets matching answers.
struct ClassEntry
{
    const ClassId* id;
    const char* category;
    const char* subCategories;
    uint32_t flags;
};

// The host's class index is the position in this table, so reordering rows renumbers the classes.
// createInstance does not read the table: a new row also needs its own branch there, or hosts
// would see a class they cannot create.
constexpr ClassEntry kClasses[] = {
    {&kAudioModuleClassId, kAudioModuleCategory, kSubCategories, kAudioModuleClassFlags},
    {&kControllerClassId, kControllerCategory, "", 0},
};
constexpr int32_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// The index comes from the host as a signed number, so negative values must be refused before it
// subscripts the table. With two rows, 0 and 1 pass while -1 and 2 fail.
bool validClass(int32_t index) noexcept { return index >= 0 && index < kClassCount; }

// Fills the fields that v3_class_info_2 and v3_class_info_3 share by name and type. Name, vendor
// and versions stay with the callers because the third structure holds them as UTF-16. Taking the
// structure by reference keeps its members as arrays, so each sizeof is the real capacity.
template <class Info>
void fillCommon(Info& info, const ClassEntry& entry) noexcept
{
    std::memcpy(info.class_id, entry.id->data(), sizeof(v3_tuid));
    info.cardinality = kManyInstances;
    copyText(info.category, entry.category, sizeof(info.category));
    info.class_flags = entry.flags;
    copyText(info.sub_categories, entry.subCategories, sizeof(info.sub_categories));
}

template <class Object>
v3_result createAndQuery(const v3_tuid iid, void** instance) noexcept
{
    // The new object holds one reference; the query adds the host's, then ours is dropped.
    auto* object = new Object();
    // The result is kept in a local because the object may be gone after unref: when the query
    // takes no reference, ours was the last one.
    const v3_result result = object->queryInterface(iid, instance);
    object->unref();
    return result;
}

v3_result createInstance(const v3_tuid classId, const v3_tuid iid, void** instance) noexcept
{
    // The pointer is cleared before the identifiers are checked, so the host finds null there on
    // each later failure and never a stale value.
    if (instance == nullptr)
        return V3_INVALID_ARG;
    *instance = nullptr;
    // Nothing is created for a missing class or interface identifier.
    if (classId == nullptr || iid == nullptr)
        return V3_INVALID_ARG;
    if (sameTuid(classId, kAudioModuleClassId.data()))
        return createAndQuery<AudioComponent>(iid, instance);
    if (sameTuid(classId, kControllerClassId.data()))
        return createAndQuery<EditController>(iid, instance);
    // An unknown class identifier creates nothing, and the host's pointer is still the null stored
    // above.
    return V3_NO_INTERFACE;
}

// The factory lives as long as the module: reference counting does nothing.
const v3_plugin_factory_cpp kFactoryTable = {
    {
        .query_interface = [](void* self, const v3_tuid iid, void** object) -> v3_result {
            if (object == nullptr)
                return V3_INVALID_ARG;
            if (iid == nullptr)
            {
                *object = nullptr;
                return V3_INVALID_ARG;
            }
            // One pointer can answer for all four interfaces because the table lays out their
            // methods one after another, each version extending the one before. No reference is
            // added, since ref and unref count nothing here.
            if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_plugin_factory_iid)
                || sameTuid(iid, v3_plugin_factory_2_iid) || sameTuid(iid, v3_plugin_factory_3_iid))
            {
                *object = self;
                return V3_OK;
            }
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        .ref = [](void*) -> uint32_t { return 1; },
        .unref = [](void*) -> uint32_t { return 1; },
    },
    {
        .get_factory_info = [](void*, v3_factory_info* info) -> v3_result {
            if (info == nullptr)
                return V3_INVALID_ARG;
            // Clearing the whole structure first means that bytes the copies below leave alone
            // reach the host as zeros, not as leftovers of its memory.
            std::memset(info, 0, sizeof(*info));
            copyText(info->vendor, kVendor, sizeof(info->vendor));
            copyText(info->url, kVendorUrl, sizeof(info->url));
            copyText(info->email, kVendorEmail, sizeof(info->email));
            info->flags = kFactoryFlagUnicode;
            return V3_OK;
        },
        .num_classes = [](void*) -> int32_t { return kClassCount; },
        .get_class_info = [](void*, int32_t index, v3_class_info* info) -> v3_result {
            if (info == nullptr || !validClass(index))
                return V3_INVALID_ARG;
            std::memset(info, 0, sizeof(*info));
            std::memcpy(info->class_id, kClasses[index].id->data(), sizeof(v3_tuid));
            info->cardinality = kManyInstances;
            copyText(info->category, kClasses[index].category, sizeof(info->category));
            copyText(info->name, kPluginName, sizeof(info->name));
            return V3_OK;
        },
        .create_instance = [](void*, const v3_tuid classId, const v3_tuid iid, void** instance) -> v3_result {
            return createInstance(classId, iid, instance);
        },
    },
    {
        .get_class_info_2 = [](void*, int32_t index, v3_class_info_2* info) -> v3_result {
            if (info == nullptr || !validClass(index))
                return V3_INVALID_ARG;
            std::memset(info, 0, sizeof(*info));
            // Must follow the memset, which would otherwise wipe the shared fields again.
            fillCommon(*info, kClasses[index]);
            copyText(info->name, kPluginName, sizeof(info->name));
            copyText(info->vendor, kVendor, sizeof(info->vendor));
            copyText(info->version, kVersionText, sizeof(info->version));
            copyText(info->sdk_version, kSdkVersionText, sizeof(info->sdk_version));
            return V3_OK;
        },
    },
    {
        .get_class_info_utf16 = [](void*, int32_t index, v3_class_info_3* info) -> v3_result {
            if (info == nullptr || !validClass(index))
                return V3_INVALID_ARG;
            std::memset(info, 0, sizeof(*info));
            fillCommon(*info, kClasses[index]);
            // The 64 counts UTF-16 units, not bytes. A sizeof as in the narrow version would give
            // 128 and allow writing past the array.
            copyToUtf16(info->name, kPluginName, 64);
            copyToUtf16(info->vendor, kVendor, 64);
            copyToUtf16(info->version, kVersionText, 64);
            copyToUtf16(info->sdk_version, kSdkVersionText, 64);
            return V3_OK;
        },
        // The host context is not needed: the classes ask the host for nothing.
        .set_host_context = [](void*, v3_funknown**) -> v3_result { return V3_OK; },
    },
};

// What GetPluginFactory hands out: a pointer to a pointer to the method table.
const v3_plugin_factory_cpp* const kFactory = &kFactoryTable;

} // namespace

} // namespace quorvel::vst3

// C linkage keeps the names unmangled, since hosts look the functions up by name, and default
// visibility exports them even when the build hides other symbols.
#define QUORVEL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Each call returns the same address, which stays valid until the module is unloaded. The
// const_cast only fits the untyped return value: the table is constant and must not be written
// through it.
QUORVEL_MODULE_EXPORT void* GetPluginFactory()
{
    return const_cast<void*>(static_cast<const void*>(&quorvel::vst3::kFactory));
}

// Linux hosts look for ModuleEntry and ModuleExit; bundleEntry and bundleExit are the
// names other platforms' hosts use. Nothing to set up or tear down.
QUORVEL_MODULE_EXPORT bool ModuleEntry(void*) { return true; }
QUORVEL_MODULE_EXPORT bool ModuleExit() { return true; }
QUORVEL_MODULE_EXPORT bool bundleEntry(void*) { return true; }
QUORVEL_MODULE_EXPORT bool bundleExit() { return true; }
