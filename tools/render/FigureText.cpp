/*
 * Rounds levels, loudness figures and shares with snprintf and settles the sign on the rounded
 * text, so a value that rounds to nothing shows none.
 */
#include "tools/render/FigureText.hpp"

#include "tools/render/BlockRender.hpp"

#include <cmath>
#include <cstdio>

namespace quorvel::render {

std::string decibelsText(const double db)
{
    if (std::isinf(db))
        return db < 0.0 ? "-inf" : "+inf";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", db);
    const std::string shown = text;
    // Rounded to nothing, a peak is at full scale: neither "-0.00" nor "+0.00".
    if (shown == "-0.00" || shown == "0.00")
        return "0.00";
    // A negative level already carries its minus from snprintf; only the plus has to be added, as
    // in "+0.50" for 0.5.
    return db > 0.0 ? "+" + shown : shown;
}

std::string tenthsText(const double value)
{
    if (std::isinf(value))
        return value < 0.0 ? "-inf" : "+inf";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return std::string(text) == "-0.0" ? "0.0" : text;
}

std::string changeText(const double change)
{
    const std::string shown = tenthsText(change);
    // Judged after rounding: 0.04 stays "0.0", while 0.06 becomes "+0.1".
    return shown[0] == '-' || shown == "0.0" ? shown : "+" + shown;
}

std::string percentText(const uint64_t workingFrames, const uint64_t frames)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%.0f %%", 100.0 * workingShare(workingFrames, frames));
    return text;
}

} // namespace quorvel::render
