#include "tools/render/SettingsText.hpp"

#include "plugin/ParamSpecs.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quorvel::render {

namespace {

// Six significant digits: every value a person types on a command line, none of a float's
// binary tail ("0.1" rather than "0.100000001").
std::string number(const float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// The value the processor holds for a value it is given: its range's nearest end outside it.
float heldValue(const uint32_t index, const float value)
{
    return std::max(kParamSpecs[index].minimum, std::min(value, kParamSpecs[index].maximum));
}

std::string programName(const uint32_t program)
{
    return std::string("program ") + kProgramNames[program] +
           (kFactoryPrograms[program][kParamBypass] > 0.5f ? " (bypassed)" : "");
}

// The file's own name: the folder a preset lies in says nothing about the settings.
std::string fileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string valueWithUnit(const uint32_t index, const float value)
{
    const ParamSpec& spec = kParamSpecs[index];
    if (spec.kind == ParamKind::Bypass && (value == spec.minimum || value == spec.maximum))
        return value == spec.maximum ? "on" : "off";
    return spec.unit[0] == '\0' ? number(value) : number(value) + " " + spec.unit;
}

std::string clampNotice(const uint32_t index, const float value)
{
    const ParamSpec& spec = kParamSpecs[index];
    if (value >= spec.minimum && value <= spec.maximum)
        return {};
    const float held = heldValue(index, value);
    const std::string limit = spec.unit[0] == '\0' ? number(held) : number(held) + " " + spec.unit;
    return std::string(spec.symbol) + "=" + number(value) + " is " + (value > spec.maximum ? "above " : "below ") +
           limit + "; using " + limit;
}

std::string describeSettings(const RenderRequest& request, const PresetSettings* const preset)
{
    std::string line;
    if (request.program)
        line = programName(*request.program);
    else if (preset != nullptr)
    {
        line = "preset " + fileName(request.presetPath);
        if (preset->found.programLoaded)
            line += " (" + programName(preset->found.program) + ")";
    }
    else
        line = "default settings";

    // The last value given for a control is the one in force; it is named where the control
    // was first given.
    std::vector<uint32_t> order;
    float last[kControlCount] = {};
    for (const ParameterSetting& setting : request.settings)
    {
        if (std::find(order.begin(), order.end(), setting.index) == order.end())
            order.push_back(setting.index);
        last[setting.index] = setting.value;
    }
    for (size_t i = 0; i < order.size(); ++i)
    {
        line += i == 0 ? "; " : ", ";
        line += std::string(kParamSpecs[order[i]].symbol) + " " + valueWithUnit(order[i], heldValue(order[i], last[order[i]]));
    }
    if (request.glide)
        line += "; gliding to them from the defaults as the render starts";
    return line;
}

std::string presetWarning(const RenderRequest& request, const PresetSettings& preset)
{
    for (const bool seen : preset.found.valueSeen)
        if (seen)
            return {};
    const std::string start = preset.found.programLoaded ? "its " + programName(preset.found.program)
                                                         : std::string("the defaults");
    return "warning: " + request.presetPath + " set no control: its state names none of this plug-in's controls, " +
           "so the render starts from " + start;
}

} // namespace quorvel::render
