// Every parameter row as a CLAP host sees it, the value texts, and what host values do.
#include "tests/clap/ClapTestHost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvel::claptest {
namespace {

// Checks a plug-in instance's parameters through CLAP's params extension against a table of
// expected rows. The fixture builds a new host and instance for each test, so a test starts from
// default values and can't disturb the next. The table feeds the row check and the foreign-event
// check, while the conversion and clamping tests carry their own case lists. Values go in as
// events, through flush or a processed block, and are read back by id.
struct Row
{
    clap_id id;
    const char* name;
    uint32_t flags;
    double minimum;
    double maximum;
    double defaultValue;
};

constexpr uint32_t kAuto = CLAP_PARAM_IS_AUTOMATABLE;
constexpr uint32_t kBypassFlags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
// Meter rows are recognised below by comparing their flags for equality with this constant, so a
// meter given a further flag would be taken for a settable parameter.
constexpr uint32_t kMeter = CLAP_PARAM_IS_READONLY;

// Each row stands at the position that get_info takes as its index, and here that position equals
// the id. The count 14 is written out in the tests, and 14 also serves as the first id and index
// that must be refused, so a new row means changing those literals too.
const Row kRows[] = {
    {0, "Entrada", kAuto, -18, 18, 0},
    {1, "Mejorar", kAuto, 0, 100, 45},
    {2, "Graves firmes", kAuto, 0, 100, 35},
    {3, "Pegada", kAuto, 0, 100, 25},
    {4, "Limpieza", kAuto, 0, 100, 35},
    {5, "Definicion", kAuto, 0, 100, 0},
    {6, "Caracter", kAuto, 0, 100, 15},
    {7, "Original / efecto", kAuto, 0, 100, 100},
    {8, "Salida", kAuto, -24, 6, 0},
    {9, "Bypass", kBypassFlags, 0, 1, 0},
    {10, "Entrada pico", kMeter, -90, 12, -90},
    {11, "Salida pico", kMeter, -90, 12, -90},
    {12, "Control de picos", kMeter, 0, 30, 0},
    {13, "Control graves", kMeter, 0, 12, 0},
};

class ClapParams : public ::testing::Test
{
protected:
    // Declaration order matters: each of the three members is built from the one above it.
    // Destruction runs the other way, which keeps the host alive until the instance is gone.
    TestHost fHost;
    PluginInstance fInstance{fHost};
    const clap_plugin_params_t* fParams = fInstance.params();

    std::string text(clap_id id, double value)
    {
        char buffer[CLAP_NAME_SIZE] = {};
        if (!fParams->value_to_text(fInstance.plugin(), id, value, buffer, sizeof(buffer)))
            return "<refused>";
        return buffer;
    }
};

TEST_F(ClapParams, EveryRowWithItsRangeDefaultAndFlags)
{
    ASSERT_NE(fParams, nullptr);
    ASSERT_EQ(fParams->count(fInstance.plugin()), 14u);
    for (uint32_t index = 0; index < 14; ++index)
    {
        const Row& row = kRows[index];
        SCOPED_TRACE(row.name);
        clap_param_info_t info{};
        ASSERT_TRUE(fParams->get_info(fInstance.plugin(), index, &info));
        EXPECT_EQ(info.id, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.flags, row.flags);
        EXPECT_EQ(info.min_value, row.minimum);
        EXPECT_EQ(info.max_value, row.maximum);
        EXPECT_EQ(info.default_value, row.defaultValue);
        EXPECT_EQ(fInstance.value(row.id), row.defaultValue);
    }
    clap_param_info_t info{};
    EXPECT_FALSE(fParams->get_info(fInstance.plugin(), 14, &info));
    double value = 0;
    EXPECT_FALSE(fParams->get_value(fInstance.plugin(), 14, &value));
}

TEST_F(ClapParams, ValueTextsCarryTheUnitInEveryLocale)
{
    struct Case
    {
        clap_id id;
        double value;
        const char* text;
    };
    // -6.25 lies exactly halfway between two one-decimal texts and must go away from zero to -6.3,
    // where rounding halves to even would give -6.2. -0.04 rounds to zero and must lose its minus
    // sign.
    const Case cases[] = {
        {1, 45.0, "45.0 %"},     {0, -6.25, "-6.3 dB"},  {0, 18.0, "18.0 dB"},  {8, -24.0, "-24.0 dB"},
        {7, 0.04, "0.0 %"},      {0, -0.04, "0.0 dB"},   {9, 0.0, "Off"},       {9, 1.0, "On"},
        {10, -89.99999, "-90.0 dB"}, {12, 30.0, "30.0 dB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.id, c.value), c.text) << "id " << c.id << " value " << c.value;
    EXPECT_EQ(text(14, 1.0), "<refused>");
    char tiny[4] = {};
    EXPECT_FALSE(fParams->value_to_text(fInstance.plugin(), 1, 45.0, tiny, sizeof(tiny)));
}

TEST_F(ClapParams, TextsReadBackToValuesWithinTheRange)
{
    struct Case
    {
        clap_id id;
        const char* text;
        bool ok;
        double value;
    };
    // A finite number outside the range is accepted and clamped: 30 and 2.5e1 both end at 18 for
    // id 0. 1e999 is too large for a double and is refused instead. One comma can stand as the
    // decimal mark, but 1,000.5 fails. A dB unit after a percent value is refused.
    const Case cases[] = {
        {1, "45.0 %", true, 45.0}, {1, "  +12.5", true, 12.5}, {0, "-6.3 dB", true, -6.3f},
        {0, "30", true, 18.0},      {8, "-100 dB", true, -24.0}, {9, "On", true, 1.0},
        {9, "off", true, 0.0},      {9, "0.7", true, 1.0},       {1, "abc", false, 0.0},
        {1, "", false, 0.0},        {1, "nan", false, 0.0},      {14, "1", false, 0.0},
        // The number syntax with its exponent, a comma as the mark, the unit or nothing after it.
        {0, "2.5e1", true, 18.0},   {0, "-2.5e-1 dB", true, -0.25}, {1, "1,5", true, 1.5},
        {0, "1e999", false, 0.0},   {1, "12 dB", false, 0.0},    {1, "12 apples", false, 0.0},
        {9, "onion", false, 0.0},   {1, "1,000.5", false, 0.0},
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so a call that reports success without writing the value is caught.
        double value = -1.0;
        const bool ok = fParams->text_to_value(fInstance.plugin(), c.id, c.text, &value);
        EXPECT_EQ(ok, c.ok) << "\"" << c.text << "\"";
        if (ok && c.ok)
        {
            EXPECT_NEAR(value, c.value, 1e-5) << "\"" << c.text << "\"";
        }
    }
}

TEST_F(ClapParams, HostValuesAreClampedNonFiniteOnesIgnoredAndMetersNeverSet)
{
    struct Case
    {
        clap_id id;
        double sent;
        double held;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The cases run in order on one instance. Id 3 still has its default of 25 when the non-finite
    // values arrive, so infinity clamped to the maximum would show as 100. Bypass snaps to an end,
    // 0.4 to 0 and 0.6 to 1, and the meters keep their start values.
    const Case cases[] = {
        {0, 30.0, 18.0},  {8, -100.0, -24.0}, {1, 55.5, 55.5}, {3, nan, 25.0}, {3, inf, 25.0},
        {3, -inf, 25.0},  {9, 0.4, 0.0},      {9, 0.6, 1.0},   {10, -20.0, -90.0}, {13, 5.0, 0.0},
    };
    for (const Case& c : cases)
    {
        InputEvents events;
        events.addValue(c.id, 0, c.sent);
        fInstance.flush(&events, nullptr);
        EXPECT_EQ(fInstance.value(c.id), static_cast<float>(c.held)) << "id " << c.id << " sent " << c.sent;
    }
}

// A host shows the bypass by its text and sends its own value for it: for every value, the
// middle one included, the plug-in does what the text says.
TEST_F(ClapParams, EveryBypassValueDoesWhatItsTextSays)
{
    // 0.4999999 and 0.5000001 stay distinct from 0.5 even as floats, so the switching point is
    // tested closely from both sides.
    for (const double sent : {0.0, 0.25, 0.4999999, 0.5, 0.5000001, 0.75, 1.0})
    {
        InputEvents other, events;
        other.addValue(9, 0, sent < 0.5 ? 1.0 : 0.0);   // from the other side each time
        fInstance.flush(&other, nullptr);
        events.addValue(9, 0, sent);
        fInstance.flush(&events, nullptr);
        const std::string shown = text(9, sent);
        // Without this, a text such as <refused> would count as Off in the comparison below.
        ASSERT_TRUE(shown == "On" || shown == "Off") << sent;
        EXPECT_EQ(fInstance.value(9), shown == "On" ? 1.0 : 0.0) << sent << " shows " << shown;
    }
    EXPECT_EQ(text(9, 0.5), "Off");
}

// A value event is CLAP's only in its core event space: the same event in another space
// (another extension's, as clap-validator sends with 0xb33f) means something else and
// changes nothing, neither through flush nor in a block, neither a value nor a sample.
TEST_F(ClapParams, ValueEventsOfAnotherEventSpaceChangeNothing)
{
    constexpr uint16_t kOtherSpace = 0xb33f;
    InputEvents foreign;
    for (const Row& row : kRows)
    {
        // Sends a value that differs from the default, so applying it by mistake would show. Id 1
        // gets its minimum 0 against a default of 45; id 5 already rests at its minimum 0, so it
        // gets 100.
        if (row.flags != kMeter)
            foreign.addValueInSpace(kOtherSpace, row.id, 0, row.minimum == row.defaultValue ? row.maximum : row.minimum);
    }

    fInstance.flush(&foreign, nullptr);
    for (const Row& row : kRows)
        EXPECT_EQ(fInstance.value(row.id), static_cast<float>(row.defaultValue)) << row.name << " after flush";

    // The same audio through an instance that gets no events at all.
    TestHost plainHost;
    PluginInstance plain(plainHost);
    ASSERT_TRUE(fInstance.activate(48000.0, 256));
    ASSERT_TRUE(plain.activate(48000.0, 256));
    std::vector<float> left(256), right(256);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
        right[i] = 0.6f * std::cos(0.03f * static_cast<float>(i));
    }
    const float* ins[2] = {left.data(), right.data()};
    for (int block = 0; block < 8; ++block)
    {
        std::vector<float> gotLeft(256), gotRight(256), wantLeft(256), wantRight(256);
        float* got[2] = {gotLeft.data(), gotRight.data()};
        float* want[2] = {wantLeft.data(), wantRight.data()};
        fInstance.process(ins, got, 256, &foreign);
        plain.process(ins, want, 256);
        ASSERT_EQ(gotLeft, wantLeft) << "block " << block;
        ASSERT_EQ(gotRight, wantRight) << "block " << block;
    }
    for (const Row& row : kRows)
    {
        if (row.flags == kMeter)
            continue;  // the meters move with the audio
        EXPECT_EQ(fInstance.value(row.id), static_cast<float>(row.defaultValue)) << row.name << " after blocks";
    }
}

TEST_F(ClapParams, FlushAppliesQueuedValuesWhileNotProcessing)
{
    InputEvents events;
    // Gesture events enclose the changes of id 2, while id 6 is changed without them; both must be
    // applied.
    events.addGesture(2, true);
    events.addValue(2, 0, 10.0);
    events.addValue(2, 0, 70.0);  // the last value of a queue is the one that stays
    events.addGesture(2, false);
    events.addValue(6, 0, 40.0);
    OutputEvents output;
    fInstance.flush(&events, &output);
    EXPECT_EQ(fInstance.value(2), 70.0);
    EXPECT_EQ(fInstance.value(6), 40.0);
    // Nothing processed: no meter moved, so nothing goes back.
    EXPECT_TRUE(output.recorded().empty());

    // Also while active but not processing.
    ASSERT_TRUE(fInstance.activate(44100.0));
    InputEvents more;
    more.addValue(8, 0, -3.0);
    fInstance.flush(&more, nullptr);
    EXPECT_EQ(fInstance.value(8), -3.0);
}

} // namespace
} // namespace quorvel::claptest
