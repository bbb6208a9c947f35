// Figures as the renderer shows them to a person, in its report lines and on its report
// page alike, so both round every figure the same way.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::render {

// A level to a hundredth: "-1.00", "+769.54" (a float file may hold far more than full
// scale), "0.00" at full scale, "-inf" for silence.
std::string decibelsText(double db);

// A loudness figure to a tenth, as loudness meters show it: "-14.6", "-inf" for silence.
std::string tenthsText(double value);

// A change in loudness to a tenth, with its sign: "-5.2", "+1.0", "0.0".
std::string changeText(double change);

// "12 %": the share of the render's time a control was working, to a whole percent.
std::string percentText(uint64_t workingFrames, uint64_t frames);

} // namespace quorvel::render
