// What the factory's one descriptor tells CLAP hosts. The id is the key hosts save projects
// under: never change it (no hyphen, as for the LV2 URI).
// Name, vendor, version and id come from the configured identity header.
#pragma once

#include "plugin/Identity.hpp"

namespace quorvel::clap {

constexpr const char* kPluginId = quorvel::kClapId;
using quorvel::kPluginName;
constexpr const char* kVendor = quorvel::kVendorName;
constexpr const char* kUrl = "";
using quorvel::kVersionText;

} // namespace quorvel::clap
