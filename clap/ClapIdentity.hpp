// What the factory's one descriptor tells CLAP hosts. The id is the key hosts save projects
// under: never change it (no hyphen, as for the LV2 URI).
#pragma once

namespace quorvel::clap {

constexpr const char* kPluginId = "quorvel.hestran";
constexpr const char* kPluginName = "Quorvel Hestran";
constexpr const char* kVendor = "Quorvel";
constexpr const char* kUrl = "";
constexpr const char* kVersionText = "0.1.2";

} // namespace quorvel::clap
