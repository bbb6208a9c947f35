// Command-line numbers: plain decimal text only, whatever the locale.
#include "tools/render/NumberParsing.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <ostream>

using quorvel::render::parseFiniteNumber;
using quorvel::render::parseWholeNumber;

namespace {

// One text and its expected outcome; for a refused text the value is not looked at.
struct NumberCase
{
    const char* text;
    bool accepted;
    float value;
};

// The quotes make rows such as "" and " 3" readable in a failure message.
void PrintTo(const NumberCase& number, std::ostream* stream)
{
    *stream << '"' << number.text << '"';
}

class FiniteNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(FiniteNumbers, ParseOrRefuse)
{
    const NumberCase& number = GetParam();
    const std::optional<float> parsed = parseFiniteNumber(number.text);
    // Must be fatal, because the value is read from the optional just below and may be taken only
    // when there is one.
    ASSERT_EQ(parsed.has_value(), number.accepted) << number.text;
    if (number.accepted)
    {
        EXPECT_EQ(*parsed, number.value) << number.text;
    }
}

// The limit that numbers too large for a float are expected to be held to, about 3.4e38.
constexpr float kLargest = std::numeric_limits<float>::max();

// Size alone is no reason to refuse: 1e39 and -1e999 are clamped to the largest float of their
// sign, and 1e-999 becomes 0. Spelling is strict: one sign at most, no spaces, no hexadecimal, no
// unit and no names for infinity.
INSTANTIATE_TEST_SUITE_P(
    Table, FiniteNumbers,
    ::testing::Values(NumberCase{"3", true, 3.0f}, NumberCase{"+3", true, 3.0f},
                      NumberCase{"-1.5", true, -1.5f}, NumberCase{".25", true, 0.25f},
                      NumberCase{"1e2", true, 100.0f}, NumberCase{"-0", true, -0.0f},
                      NumberCase{"1e39", true, kLargest}, NumberCase{"-1e999", true, -kLargest},
                      NumberCase{"1e-999", true, 0.0f}, NumberCase{"", false, 0.0f},
                      NumberCase{"abc", false, 0.0f}, NumberCase{"1,5", false, 0.0f},
                      NumberCase{"12dB", false, 0.0f}, NumberCase{" 3", false, 0.0f},
                      NumberCase{"3 ", false, 0.0f}, NumberCase{"0x10", false, 0.0f},
                      NumberCase{"nan", false, 0.0f}, NumberCase{"-inf", false, 0.0f},
                      NumberCase{"infinity", false, 0.0f}, NumberCase{"++3", false, 0.0f},
                      NumberCase{"+-3", false, 0.0f}, NumberCase{"+", false, 0.0f}));

TEST(FiniteNumbersInAnotherLocale, StillUseTheDot)
{
    // German writes the decimal sign as a comma, so a parser that followed the locale would stop
    // "1.5" at the dot and accept "1,5".
    const char* const german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (german == nullptr)
        GTEST_SKIP() << "no German locale installed";
    const std::optional<float> dot = parseFiniteNumber("1.5");
    const std::optional<float> comma = parseFiniteNumber("1,5");
    // The locale belongs to the whole process, so it is put back before the first assertion; a
    // failed ASSERT returns at once and would leave it set for later tests.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(*dot, 1.5f);
    EXPECT_FALSE(comma.has_value());
}

TEST(WholeNumbers, ParseOrRefuse)
{
    EXPECT_EQ(parseWholeNumber("4"), 4);
    EXPECT_EQ(parseWholeNumber("+4"), 4);
    EXPECT_EQ(parseWholeNumber("-1"), -1);
    EXPECT_FALSE(parseWholeNumber("1.0"));
    EXPECT_FALSE(parseWholeNumber("4x"));
    EXPECT_FALSE(parseWholeNumber(""));
    // Too large even for 64 bits. Unlike parseFiniteNumber, which clamps, a whole number out of
    // range is refused.
    EXPECT_FALSE(parseWholeNumber("99999999999999999999"));
}

} // namespace
