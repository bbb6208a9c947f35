// The 16-byte VST3 class identifiers, under the binding's namespace; they are built once,
// in the configured identity header, from the plug-in's four-character codes.
#pragma once

#include "plugin/Identity.hpp"

namespace quorvel::vst3 {

using quorvel::ClassId;
using quorvel::kAudioModuleClassId;
using quorvel::kComponentId;
using quorvel::kControllerClassId;
using quorvel::kProcessorId;
using quorvel::kViewId;
using quorvel::makeClassId;

} // namespace quorvel::vst3
