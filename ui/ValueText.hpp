// The numbers the editor shows, always with a point as the decimal separator: hosts may run
// under any numeric locale, and the editor must neither follow it nor change it.
#pragma once

#include <cstddef>

namespace quorvel::ui {

constexpr size_t kValueTextCapacity = 32;

// "+6.0", "-18.0": the two dB knobs, one decimal and always a sign.
void formatSignedDecibels(float value, char (&text)[kValueTextCapacity]) noexcept;
// "45", "100": the percent knobs, rounded to a whole number.
void formatWholeNumber(float value, char (&text)[kValueTextCapacity]) noexcept;
// "-90.0 dB": the meter readings.
void formatMeterDecibels(float value, char (&text)[kValueTextCapacity]) noexcept;

} // namespace quorvel::ui
