/*
 * Checks the conversions between numbers and state text in both directions. Fixed tables pin exact
 * texts and odd inputs, while long runs of pseudo-random float bit patterns are compared with the
 * C library working in the "C" locale. Formatted values pass through valueText, which also
 * verifies the returned length, and the random runs build their floats with floatFromBits. The
 * last test confirms that converting leaves the process locale as it was.
 */
#include "state/NumberText.hpp"

#include "tests/state/CReference.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace quorvel {
namespace {

// Each value formatted through here also checks that the returned length leaves out the
// terminating zero: "45" must return 2.
std::string valueText(double value)
{
    char text[kStateValueTextCapacity];
    const size_t length = formatStateValueText(value, text, sizeof(text));
    EXPECT_EQ(length, std::strlen(text));
    return text;
}

float floatFromBits(uint32_t bits)
{
    float value;
    // Copying the bytes keeps the bit pattern. A cast would convert the number instead, turning 1
    // into 1.0f rather than into the smallest denormal.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

TEST(ValueText, WritesWhatPrintfWritesInTheCLocale)
{
    struct Case { float value; const char* text; };
    // The floats are widened to double before formatting, so twelve significant digits show what
    // the float really holds: 12.3f is about 12.30000019073, which gives "12.3000001907". Exact
    // values such as 45 lose their trailing zeros, as with %g.
    const Case cases[] = {
        {45.0f, "45"},
        {-18.0f, "-18"},
        {0.0f, "0"},
        {100.0f, "100"},
        {12.3f, "12.3000001907"},
        {0.1f, "0.10000000149"},
        {1e-7f, "1.00000001169e-07"},
        {-17.99f, "-17.9899997711"},
        {99.999f, "99.9990005493"},
        {std::numeric_limits<float>::max(), "3.40282346639e+38"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846432e-45"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.value), c.text) << c.value;
}

// Every exponent and a spread of mantissas, against the C library itself.
TEST(ValueText, MatchesPrintfOverTheFloatRange)
{
    uint32_t bits = 0x12345678u;
    int compared = 0;
    for (int i = 0; i < 200000; ++i)
    {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the fixed seed
        // gives the same patterns on each run and a failure can be repeated.
        bits = bits * 1664525u + 1013904223u;
        const float value = floatFromBits(bits);
        if (!std::isfinite(value))
            continue;
        ASSERT_EQ(valueText(value), test::printfInC(value)) << "bits " << std::hex << bits;
        ++compared;
    }
    // About 1 pattern in 256 has its exponent bits all set and is infinity or NaN, so some 780 of
    // the 200000 are skipped. The floor keeps the test from passing after comparing next to
    // nothing.
    EXPECT_GT(compared, 190000);
}

TEST(ValueText, RefusesABufferThatIsTooSmall)
{
    // Four bytes hold three characters and the terminating zero: "100" just fits, while "12.3"
    // needs five bytes and must give 0 rather than a cut text.
    char text[4];
    EXPECT_EQ(formatStateValueText(12.3, text, sizeof(text)), 0u);
    EXPECT_EQ(formatStateValueText(12.3, text, 0), 0u);
    EXPECT_EQ(formatStateValueText(100.0, text, sizeof(text)), 3u);
    EXPECT_STREQ(text, "100");
}

TEST(ProgramText, WritesUnsignedDecimal)
{
    char text[kProgramTextCapacity];
    EXPECT_EQ(formatProgramText(0, text, sizeof(text)), 1u);
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(formatProgramText(4294967295u, text, sizeof(text)), 10u);
    EXPECT_STREQ(text, "4294967295");
}

struct ParseCase
{
    const char* text;
    float value;
    // False for infinity, NaN and numbers too large for a float. An overflowing number still
    // yields an infinity of its own sign in value.
    bool finite;
};

TEST(ValueParse, ReadsTheStrtodSyntax)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The longest valid beginning counts and the rest is ignored: "1e+" has no exponent digits, so
    // it reads as 1, and a text without any number reads as 0. "3.40282346639e+38" lies slightly
    // above the largest float but rounds down to it, while "3.5e38" is too far above and becomes
    // infinity.
    const ParseCase cases[] = {
        {"45", 45.0f, true},
        {" \t\n12.5xyz", 12.5f, true},
        {"+3", 3.0f, true},
        {"-.5", -0.5f, true},
        {"5.", 5.0f, true},
        {"1e-7", 1e-7f, true},
        {"1E2", 100.0f, true},
        {"1e", 1.0f, true},
        {"1e+", 1.0f, true},
        {"12,5", 12.0f, true},          // a comma ends the number, as in the "C" locale
        {"", 0.0f, true},
        {".", 0.0f, true},
        {"abc", 0.0f, true},
        {"--5", 0.0f, true},
        {"+-5", 0.0f, true},
        {"- 5", 0.0f, true},
        {"0x10", 0.0f, true},           // hexadecimal is not a form the block holds
        {"1e-400", 0.0f, true},         // below the double range: zero, as strtod gives
        {"0e999999", 0.0f, true},
        {"3.40282346639e+38", std::numeric_limits<float>::max(), true},
        {"inf", inf, false},
        {"-Infinity", -inf, false},
        {"INFINITY", inf, false},
        {"1e39", inf, false},           // beyond the float range
        {"-1e39", -inf, false},
        {"1e400", inf, false},          // beyond the double range too
        {"3.5e38", inf, false},
    };
    for (const ParseCase& c : cases)
    {
        const ParsedValue parsed = parseStateValueText(c.text);
        EXPECT_EQ(parsed.finite, c.finite) << '"' << c.text << '"';
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    }
    // NaN compares unequal to itself, so these texts cannot go through the EXPECT_EQ of the table
    // above.
    for (const char* text : {"nan", "-nan", "NaN(123)"})
    {
        EXPECT_FALSE(parseStateValueText(text).finite) << text;
        EXPECT_TRUE(std::isnan(parseStateValueText(text).value)) << text;
    }
}

// The same float as strtod in the "C" locale narrowed to float, for texts of every shape.
TEST(ValueParse, MatchesStrtodNarrowedToFloat)
{
    uint32_t bits = 0x9e3779b9u;
    for (int i = 0; i < 50000; ++i)
    {
        bits = bits * 1664525u + 1013904223u;
        const float value = floatFromBits(bits);
        if (!std::isfinite(value))
            continue;
        const std::string text = test::printfInC(value);
        const ParsedValue parsed = parseStateValueText(text.c_str());
        ASSERT_TRUE(parsed.finite) << text;
        ASSERT_EQ(parsed.value, static_cast<float>(test::strtodInC(text.c_str()))) << text;
        ASSERT_EQ(parsed.value, value) << text;   // twelve digits give the float back
    }
}

TEST(ProgramParse, ReadsDecimalAndTellsUnusableNumbersApart)
{
    struct Case { const char* text; ParsedProgram::Kind kind; uint32_t value; };
    // The sign is judged before the size: twenty nines after a minus are negative, not out of
    // range. 4294967296 is 2^32, the first number that no longer fits.
    const Case cases[] = {
        {"0", ParsedProgram::kNumber, 0},
        {"  7", ParsedProgram::kNumber, 7},
        {"+4", ParsedProgram::kNumber, 4},
        {"12abc", ParsedProgram::kNumber, 12},
        {"3.9", ParsedProgram::kNumber, 3},
        {"-0", ParsedProgram::kNumber, 0},
        {"", ParsedProgram::kNumber, 0},
        {"abc", ParsedProgram::kNumber, 0},
        {"-", ParsedProgram::kNumber, 0},
        {"4294967295", ParsedProgram::kNumber, 4294967295u},
        {"-3", ParsedProgram::kNegative, 0},
        {"-99999999999999999999", ParsedProgram::kNegative, 0},
        {"4294967296", ParsedProgram::kOutOfRange, 0},
        {"99999999999999999999999", ParsedProgram::kOutOfRange, 0},
    };
    for (const Case& c : cases)
    {
        const ParsedProgram parsed = parseProgramText(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << '"' << c.text << '"';
        // For the other kinds the 0 in the table is a filler, and value is left unchecked.
        if (c.kind == ParsedProgram::kNumber)
        {
            EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(NumberText, LeavesTheProcessLocaleAlone)
{
    // With nullptr setlocale queries without changing anything. The name is copied because a later
    // call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    char text[kStateValueTextCapacity];
    formatStateValueText(12.3, text, sizeof(text));
    parseStateValueText("12.3");
    parseProgramText("3");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

} // namespace
} // namespace quorvel
