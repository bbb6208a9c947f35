// The module as a host first meets it: entry points, factory, classes and identifiers.
#include "tests/vst3/PluginFixture.hpp"

#include <fstream>
#include <sstream>

namespace quorvel::vst3test {
namespace {

// Checks what the loaded module shows a host before any audio runs: its exported symbols, the
// factory's vendor and class records, creating an object by class id, and the moduleinfo.json in
// the bundle. Ids, names and version are expected as fixed values from both the factory and the
// JSON text, so changing one of them means changing every test that repeats it. hexOf turns a
// 16-byte class id into the text used in failure messages and in the JSON search.
std::string hexOf(const uint8_t* bytes)
{
    // Capitals matter: outside Windows the result is searched for character by character in the
    // JSON text.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // The high half goes first, so 0x4C becomes "4C" and 16 bytes give 32 characters.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

TEST(Vst3Module, ExportsTheEntryPointsHostsLookFor)
{
    Module& module = loadedModule();
    ASSERT_TRUE(module.loaded()) << module.error();
#ifdef _WIN32
    for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll"})
        EXPECT_NE(module.symbol(name), nullptr) << name;
    // The other systems' entry points are not part of the Windows module's interface.
    for (const char* name : {"ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"})
        EXPECT_EQ(module.symbol(name), nullptr) << name;
#else
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"})
        EXPECT_NE(module.symbol(name), nullptr) << name;
#endif
    // Everything else stays inside the module, the kit's symbols included.
    for (const char* name : {"createPlugin", "_ZN7DISTRHO12createPluginEv", "d_nextBufferSize"})
        EXPECT_EQ(module.symbol(name), nullptr) << name;
}

TEST(Vst3Module, FactoryNamesTheVendorWithEmptyAddressAndNoMail)
{
    v3_plugin_factory** factory = loadedModule().factory();
    ASSERT_NE(factory, nullptr);
    v3_factory_info info;
    // Filled with a non-zero byte so that the empty url and email below must have been written by
    // the factory; a zeroed struct would pass without that.
    std::memset(&info, 0x7F, sizeof(info));
    ASSERT_EQ(v3_cpp_obj(factory)->get_factory_info(factory, &info), V3_OK);
    EXPECT_STREQ(info.vendor, "Quorvel");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags & 0x10, 0x10);  // unicode
}

TEST(Vst3Module, OffersTheAudioModuleFirstThenTheController)
{
    v3_plugin_factory** factory = loadedModule().factory();
    ASSERT_EQ(v3_cpp_obj(factory)->num_classes(factory), 2);

    // These three arrays are indexed by the factory's class index, so their order is the order the
    // test demands.
    const uint8_t* expectedIds[2] = {kAudioModuleClass, kControllerClass};
    const char* categories[2] = {"Audio Module Class", "Component Controller Class"};
    const char* subCategories[2] = {"Fx|Dynamics|EQ", ""};

    auto* factory2 = queryInterface<v3_plugin_factory_2>(factory, v3_plugin_factory_2_iid);
    auto* factory3 = queryInterface<v3_plugin_factory_3>(factory, v3_plugin_factory_3_iid);
    ASSERT_NE(factory2, nullptr);
    ASSERT_NE(factory3, nullptr);

    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(categories[i]);
        v3_class_info info{};
        ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, i, &info), V3_OK);
        // An id is 16 raw bytes with no terminator, hence memcmp, with hexOf to make a mismatch
        // readable.
        EXPECT_EQ(std::memcmp(info.class_id, expectedIds[i], 16), 0) << hexOf(info.class_id);
        EXPECT_STREQ(info.category, categories[i]);
        EXPECT_STREQ(info.name, "Quorvel Hestran");

        v3_class_info_2 info2{};
        ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, i, &info2), V3_OK);
        EXPECT_EQ(std::memcmp(info2.class_id, expectedIds[i], 16), 0);
        EXPECT_STREQ(info2.sub_categories, subCategories[i]);
        EXPECT_STREQ(info2.vendor, "Quorvel");
        EXPECT_STREQ(info2.version, "0.1.2");
        // The literal above and the build's macro must both match, so raising the project version
        // means editing the literals in this file too.
        EXPECT_STREQ(info2.version, HESTRAN_PROJECT_VERSION);  // the build's own version

        v3_class_info_3 info3{};
        ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, i, &info3), V3_OK);
        EXPECT_EQ(std::memcmp(info3.class_id, expectedIds[i], 16), 0);
        EXPECT_EQ(fromUtf16(info3.name), "Quorvel Hestran");
        EXPECT_EQ(fromUtf16(info3.vendor), "Quorvel");
        EXPECT_EQ(fromUtf16(info3.version), "0.1.2");
        // Name, vendor and version are UTF-16 in this record, but the sub-categories stay 8-bit
        // text and need no conversion.
        EXPECT_STREQ(info3.sub_categories, subCategories[i]);
    }
    // With two classes, index 2 is the first one past the end.
    v3_class_info beyond{};
    EXPECT_NE(v3_cpp_obj(factory)->get_class_info(factory, 2, &beyond), V3_OK);
}

TEST(Vst3Module, CreatesOnlyItsOwnClassesAndNamesItsController)
{
    Module& module = loadedModule();
    // Shares its first four and last eight bytes with our two class ids, so a factory that
    // compared just part of an id would wrongly accept it.
    const v3_tuid unknown = {0x44, 0x50, 0x46, 0x20, 'v', 'i', 'e', 'w', 0x73, 0x48, 0x76, 0x51, 'Q', 'v', 'r', 'l'};
    EXPECT_EQ(module.create<v3_component>(unknown, v3_component_iid), nullptr);
    // The audio module class does not answer as a controller.
    EXPECT_EQ(module.create<v3_edit_controller>(kAudioModuleClass, v3_edit_controller_iid), nullptr);

    v3_component** component = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
    ASSERT_NE(component, nullptr);
    v3_tuid controllerId{};
    ASSERT_EQ(v3_cpp_obj(component)->get_controller_class_id(component, controllerId), V3_OK);
    EXPECT_EQ(std::memcmp(controllerId, kControllerClass, 16), 0);
    // A count of 0 shows the test held the last reference, so asking for the controller's id left
    // none behind.
    EXPECT_EQ(release(component), 0u);
}

TEST(Vst3Module, ModuleInfoDescribesTheSameClasses)
{
    std::ifstream file(HESTRAN_VST3_BUNDLE "/Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    // The file is searched as plain text, not parsed, so the spacing after each colon and comma in
    // the strings below has to match the generated file.
    const std::string json = text.str();
    // The SDK's FUID text of the class ids: on Windows it reads the first eight bytes as a
    // GUID's fields, so hosts there expect them in that order.
#ifdef _WIN32
    const std::string audioModule = "204650446C637361734876515176726C";
    // The first four bytes are reversed as one field and the next two pairs each on their own,
    // while the last eight keep their order: bytes 63 74 72 6C appear as 7463 6C72.
    const std::string controller = "2046504474636C72734876515176726C";
#else
    const std::string audioModule = hexOf(kAudioModuleClass);
    const std::string controller = hexOf(kControllerClass);
#endif
    EXPECT_NE(json.find("\"CID\": \"" + audioModule + "\""), std::string::npos);
    EXPECT_NE(json.find("\"CID\": \"" + controller + "\""), std::string::npos);
    // The JSON must list the classes in the factory's order, audio module first.
    EXPECT_LT(json.find(audioModule), json.find(controller));
    EXPECT_NE(json.find("\"SDKVersion\": \"VST 3.7.4\""), std::string::npos);
    // The factory joins these with bars in one string; here the same three are a JSON array.
    EXPECT_NE(json.find("\"Sub Categories\": [\"Fx\", \"Dynamics\", \"EQ\"]"), std::string::npos);
    EXPECT_NE(json.find("\"Vendor\": \"Quorvel\""), std::string::npos);
    EXPECT_NE(json.find("\"Version\": \"0.1.2\""), std::string::npos);
}

} // namespace
} // namespace quorvel::vst3test
