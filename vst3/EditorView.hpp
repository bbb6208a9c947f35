// The editor as a VST3 view (IPlugView with IPlugViewContentScaleSupport): the editor opens
// inside the host's parent window when attached and closes when removed; the view's tick
// idles the editor and delivers the controller's values to it.
#pragma once

#include "travesty/view.h"

namespace quorvel::vst3 {

class ViewController;

// A new view holding one reference, for the host; it keeps the controller alive.
v3_plugin_view** createEditorView(ViewController& controller);

} // namespace quorvel::vst3
