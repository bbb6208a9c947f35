// A system whose editor view is still to come (Windows: an HWND parent and a native timer):
// the controller offers no view, so hosts show their own controls.
#include "ViewPlatform.hpp"

namespace quorvel::vst3 {

bool editorViewAvailable() noexcept
{
    return false;
}

bool isSupportedPlatformType(const char*) noexcept
{
    return false;
}

uintptr_t nativeParentHandle(void* parent) noexcept
{
    return reinterpret_cast<uintptr_t>(parent);
}

ViewTicker::~ViewTicker() = default;

bool ViewTicker::start(v3_plugin_frame**, TickFunction, void*) noexcept
{
    return false;
}

void ViewTicker::stop() noexcept {}

} // namespace quorvel::vst3
