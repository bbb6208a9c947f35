// A factory program loaded by the host's preset browser: the same ten values as the program
// bar and the VST3 program list give, and the same program number in the saved state.
#include "clap/FactoryPresets.hpp"
#include "clap/HestranClap.hpp"

#include <cstdio>

namespace quorvel::clap {

bool HestranClap::loadPreset(uint32_t locationKind, const char* location, const char* loadKey) noexcept
{
    if (!onMainThread())
        return false;
    // The presets live inside the plug-in, where CLAP gives no location text; one that a
    // host passes all the same is not needed to find a program, so it is not held against it.
    char problem[160] = "";
    uint32_t program = 0;
    if (locationKind != kClapPresetLocationPlugin)
        std::snprintf(problem, sizeof(problem),
                      "Quorvel Hestran has no preset files; its presets live inside the plug-in (location kind %u)",
                      static_cast<unsigned>(locationKind));
    else if (!factoryProgramFromLoadKey(loadKey, program))
        std::snprintf(problem, sizeof(problem), "no factory program of Quorvel Hestran has the load key \"%.40s\"",
                      loadKey != nullptr ? loadKey : "(none)");
    if (problem[0] != '\0')
    {
        if (fHostPresetLoad != nullptr && fHostPresetLoad->on_error != nullptr)
            fHostPresetLoad->on_error(fHost, locationKind, location, loadKey, 0, problem);
        return false;
    }

    fCurrentProgram.store(program);
    fProcessor->loadProgram(program);
    fEditorLink.noteProgram();
    fEditorLink.noteAllControls();
    if (fHostParams != nullptr)
        fHostParams->rescan(fHost, CLAP_PARAM_RESCAN_VALUES);
    if (fHostPresetLoad != nullptr && fHostPresetLoad->loaded != nullptr)
        fHostPresetLoad->loaded(fHost, locationKind, location, loadKey);
    return true;
}

} // namespace quorvel::clap
