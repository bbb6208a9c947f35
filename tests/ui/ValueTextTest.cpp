// The knob and meter texts: printf's rounding, a point as separator in every locale, and
// the process locale left alone.
#include "ui/ValueText.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using quorvel::ui::kValueTextCapacity;

// One value and the text that each of the three formatters must give for it.
struct TextCase
{
    float value;
    const char* signedDecibels;
    const char* wholeNumber;
    const char* meterDecibels;
};

// The signed form puts a plus on zero as well. A negative value that rounds to zero keeps its
// minus: -0.04 gives "-0.0" and "-0".
constexpr TextCase kCases[] = {
    {0.0f, "+0.0", "0", "0.0 dB"},
    {-18.0f, "-18.0", "-18", "-18.0 dB"},
    {6.0f, "+6.0", "6", "6.0 dB"},
    {44.6f, "+44.6", "45", "44.6 dB"},
    {100.0f, "+100.0", "100", "100.0 dB"},
    {-90.0f, "-90.0", "-90", "-90.0 dB"},
    {-89.99999f, "-90.0", "-90", "-90.0 dB"},
    {0.5f, "+0.5", "0", "0.5 dB"},       // ties round to even, as printf does
    {2.5f, "+2.5", "2", "2.5 dB"},
    {-0.04f, "-0.0", "-0", "-0.0 dB"},
    {0.36f, "+0.4", "0", "0.4 dB"},
    {-23.95f, "-24.0", "-24", "-24.0 dB"}, // -23.9500007 in binary
};

TEST(ValueText, FormatsWithAPointWhateverTheLocale)
{
    // A null locale only queries. The name is copied because a later setlocale call may overwrite
    // the returned string.
    const std::string localeBefore = std::setlocale(LC_NUMERIC, nullptr);
    for (const TextCase& c : kCases)
    {
        SCOPED_TRACE(c.value);
        // The three formatters share this buffer, so each must terminate its text: "45" written
        // over "+44.6" without a terminator would read "454.6".
        char text[kValueTextCapacity];
        quorvel::ui::formatSignedDecibels(c.value, text);
        EXPECT_STREQ(text, c.signedDecibels);
        quorvel::ui::formatWholeNumber(c.value, text);
        EXPECT_STREQ(text, c.wholeNumber);
        quorvel::ui::formatMeterDecibels(c.value, text);
        EXPECT_STREQ(text, c.meterDecibels);
    }
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), localeBefore);
}

TEST(ValueText, LongResultsAreCutToTheBuffer)
{
    char text[kValueTextCapacity];
    // 1.0e30f has 31 digits before the point. The strict comparison below leaves room for the
    // terminator.
    quorvel::ui::formatMeterDecibels(1.0e30f, text);
    EXPECT_LT(std::string(text).size(), kValueTextCapacity);
}

} // namespace
