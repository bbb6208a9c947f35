// A value typed by a host's user, as both bindings read it: the number syntax of the C locale
// with its exponent, a single comma as the decimal mark, the row's own unit and spaces, the
// bypass's texts, the row's range; everything else refused. Run twice, the second time with
// the whole process in a German locale (comma as its decimal mark), with the same results.
#include "plugin/ParamSpecs.hpp"
#include "plugin/TypedValue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();

struct Case
{
    uint32_t index;
    const char* text;
    double plain;  // kRefused: no value
};

const Case kCases[] = {
    // Numbers, with and without exponent, sign and leading zeros.
    {kParamImprove, "45", 45.0},
    {kParamImprove, "+12.5", 12.5},
    {kParamImprove, ".5", 0.5},
    {kParamImprove, "7.", 7.0},
    {kParamImprove, "007", 7.0},
    {kParamInput, "-6.5", -6.5},
    {kParamInput, "2.5e1", 18.0},  // 25, clamped
    {kParamInput, "2.5E-1", 0.25},
    {kParamInput, "-1e+1", -10.0},
    {kParamInput, "1e-999", 0.0},  // below the double range: zero
    // A single comma as the decimal mark.
    {kParamImprove, "1,5", 1.5},
    {kParamInput, "-0,25 dB", -0.25},
    {kParamImprove, "1,5e1", 15.0},
    // The row's own unit in any letter case, spaces around everything.
    {kParamInput, "  -6 dB  ", -6.0},
    {kParamInput, "-6dB", -6.0},
    {kParamInput, "-6 db", -6.0},
    {kParamImprove, "45 %", 45.0},
    {kParamImprove, "\t45%\t", 45.0},
    {kParamOutPeak, "-12.0 dB", -12.0},
    // The range.
    {kParamOutput, "-100 dB", -24.0},
    {kParamOutput, "1e300", 6.0},
    {kParamMix, "-5", 0.0},
    // The bypass: its texts, or a number above the middle of its range.
    {kParamBypass, "On", 1.0},
    {kParamBypass, " off ", 0.0},
    {kParamBypass, "ON", 1.0},
    {kParamBypass, "0.7", 1.0},
    {kParamBypass, "0.5", 0.0},
    {kParamBypass, "1,0", 1.0},
    // Refused: no number, other words, two marks, trailing words, a unit not the row's.
    {kParamImprove, "", kRefused},
    {kParamImprove, "   ", kRefused},
    {kParamImprove, "abc", kRefused},
    {kParamImprove, ".", kRefused},
    {kParamImprove, "-", kRefused},
    {kParamImprove, "+-5", kRefused},
    {kParamImprove, "--5", kRefused},
    {kParamImprove, "1,5,3", kRefused},
    {kParamImprove, "1,000.5", kRefused},
    {kParamImprove, "1.2.3", kRefused},
    {kParamImprove, "1 2", kRefused},
    {kParamImprove, "12 percent", kRefused},
    {kParamImprove, "12 dB", kRefused},
    {kParamInput, "3 %", kRefused},
    {kParamInput, "3 dB dB", kRefused},
    {kParamInput, "1e", kRefused},
    {kParamInput, "1e+", kRefused},
    {kParamInput, "0x10", kRefused},
    {kParamBypass, "onion", kRefused},
    {kParamBypass, "1 %", kRefused},
    // Refused: non-finite and overflowing numbers.
    {kParamInput, "nan", kRefused},
    {kParamInput, "inf", kRefused},
    {kParamInput, "-infinity", kRefused},
    {kParamInput, "1e999", kRefused},
    {kParamInput, "-1e999 dB", kRefused},
    // Refused: no such row.
    {kParamCount, "1", kRefused},
};

TEST(TypedValue, EveryRowReadsTheSameSyntax)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << c.index << ", \"" << c.text << "\"");
        double plain = -1234.0;
        const bool read = readTypedValue(c.index, c.text, plain);
        if (std::isnan(c.plain))
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(plain, -1234.0);  // left as it was
        }
        else
        {
            ASSERT_TRUE(read);
            EXPECT_DOUBLE_EQ(plain, c.plain);
        }
    }
}

TEST(TypedValue, ANumberAloneHasNoUnitAndTheSameLimits)
{
    struct NumberCase
    {
        const char* text;
        double number;
    };
    for (const NumberCase& c : {NumberCase{" 3 ", 3.0}, NumberCase{"2,5", 2.5}, NumberCase{"-4e2", -400.0},
                                NumberCase{"1e300", 1e300}})
    {
        double number = 0.0;
        ASSERT_TRUE(readTypedNumber(c.text, number)) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
    for (const char* text : {"3 dB", "1e999", "nan", "", "1,2,3"})
    {
        double number = -1.0;
        EXPECT_FALSE(readTypedNumber(text, number)) << text;
        EXPECT_EQ(number, -1.0) << text;
    }
    double number = 0.0;
    EXPECT_FALSE(readTypedNumber(nullptr, number));
    EXPECT_FALSE(readTypedValue(kParamInput, nullptr, number));
}

} // namespace
} // namespace quorvel
