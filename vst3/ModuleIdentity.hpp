// What the factory and moduleinfo.json tell hosts about the module and its two classes.
// Name, vendor, version and categories come from the configured identity header.
#pragma once

#include "plugin/Identity.hpp"

namespace quorvel::vst3 {

constexpr const char* kVendor = quorvel::kVendorName;
constexpr const char* kVendorUrl = "";
constexpr const char* kVendorEmail = "";
using quorvel::kPluginName;
constexpr const char* kSubCategories = quorvel::kVst3SubCategories;
using quorvel::kVersionText;
// 3.7 or later: hosts and the validator then expect IProcessContextRequirements, which the
// audio component offers.
constexpr const char* kSdkVersionText = "VST 3.7.4";
constexpr const char* kAudioModuleCategory = "Audio Module Class";
constexpr const char* kControllerCategory = "Component Controller Class";

// Factory flags: strings are UTF-16.
constexpr int kFactoryFlagUnicode = 0x10;
// Many instances of each class.
constexpr int kManyInstances = 0x7FFFFFFF;
// The component and controller share no memory, so they may run apart.
constexpr unsigned kAudioModuleClassFlags = 1;  // kDistributable

} // namespace quorvel::vst3
