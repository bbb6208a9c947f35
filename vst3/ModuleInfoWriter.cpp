// Writes Contents/Resources/moduleinfo.json, from which hosts learn the factory and its
// classes without loading the module. Built from the same constants as the factory, so
// the two cannot disagree; the keys are those the SDK's moduleinfo parser knows (a key it
// does not know makes it throw the whole file away).
#include "vst3/ClassIds.hpp"
#include "vst3/ModuleIdentity.hpp"
#include "vst3/preset/PresetFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorvel::vst3;

// The SDK's FUID text, as the SDK's own moduleinfo writer prints it on the system the module
// is built for: hosts on Windows read the text back in the GUID order.
std::string cidText(const ClassId& id)
{
#ifdef _WIN32
    return preset::classIdText(id, preset::ClassIdTextOrder::kWindowsGuid);
#else
    return preset::classIdText(id, preset::ClassIdTextOrder::kBytes);
#endif
}

std::string subCategoryList(const char* categories)
{
    std::string list;
    std::string current;
    for (const char* c = categories;; ++c)
    {
        if (*c == '|' || *c == '\0')
        {
            if (!current.empty())
                list += (list.empty() ? "\"" : ", \"") + current + "\"";
            current.clear();
            if (*c == '\0')
                break;
        }
        else
        {
            current += *c;
        }
    }
    return list;
}

void writeClass(std::FILE* file, const ClassId& id, const char* category, const char* subCategories,
                unsigned flags, bool last)
{
    std::fprintf(file,
                 "    {\n"
                 "      \"CID\": \"%s\",\n"
                 "      \"Category\": \"%s\",\n"
                 "      \"Name\": \"%s\",\n"
                 "      \"Vendor\": \"%s\",\n"
                 "      \"Version\": \"%s\",\n"
                 "      \"SDKVersion\": \"%s\",\n"
                 "      \"Sub Categories\": [%s],\n"
                 "      \"Class Flags\": %u,\n"
                 "      \"Cardinality\": %d,\n"
                 "      \"Snapshots\": []\n"
                 "    }%s\n",
                 cidText(id).c_str(), category, kPluginName, kVendor, kVersionText, kSdkVersionText,
                 subCategoryList(subCategories).c_str(), flags, kManyInstances, last ? "" : ",");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.json\n", argv[0]);
        return 2;
    }
    // Binary: the same bytes on every system (no CR before each line end on Windows).
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::fprintf(file,
                 "{\n"
                 "  \"Name\": \"QuorvelHestran\",\n"
                 "  \"Version\": \"%s\",\n"
                 "  \"Factory Info\": {\n"
                 "    \"Vendor\": \"%s\",\n"
                 "    \"URL\": \"%s\",\n"
                 "    \"E-Mail\": \"%s\",\n"
                 "    \"Flags\": {\n"
                 "      \"Unicode\": true,\n"
                 "      \"Classes Discardable\": false,\n"
                 "      \"Component Non Discardable\": false\n"
                 "    }\n"
                 "  },\n"
                 "  \"Compatibility\": [],\n"
                 "  \"Classes\": [\n",
                 kVersionText, kVendor, kVendorUrl, kVendorEmail);
    writeClass(file, kAudioModuleClassId, kAudioModuleCategory, kSubCategories, kAudioModuleClassFlags, false);
    writeClass(file, kControllerClassId, kControllerCategory, "", 0, true);
    std::fprintf(file, "  ]\n}\n");
    if (std::fclose(file) != 0)
    {
        std::fprintf(stderr, "cannot finish %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
