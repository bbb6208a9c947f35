// The parameters as a host lists them on the edit controller: every row of the host view,
// the conversions, the value texts and their inverse, and the program list.
#include "tests/vst3/PluginFixture.hpp"

#include <clocale>
#include <cmath>

namespace quorvel::vst3test {
namespace {

// One expected row of the host view. The id is also the index the row is read at, so rows must
// stay in id order without gaps. Steps of 0 means continuous and n means n + 1 values: 4 for the
// five programs, 1 for the bypass.
struct HostRow
{
    uint32_t id;
    const char* title;
    const char* shortTitle;
    const char* units;
    // Compared for equality, not as a mask, so one flag too many fails the row as surely as one
    // missing.
    int32_t flags;
    int32_t steps;
    double defaultNormalised;
    double minimum;  // plain range of the parameter rows
    double maximum;
};

constexpr int32_t kAutomate = V3_PARAM_CAN_AUTOMATE;
constexpr int32_t kReadOnly = V3_PARAM_READ_ONLY;
constexpr int32_t kHidden = V3_PARAM_IS_HIDDEN;

// Defaults are normalised, while the last two columns are plain: plain = minimum + normalised x
// (maximum - minimum). For Salida that is -24 + 0.8 x 30 = 0 dB. The first three rows take no part
// in the range checks, so the plain ranges of rows 0 and 1 stay 0.
const HostRow kRows[] = {
    {0, "Buffer Size", "Buffer Size", "frames", kReadOnly | kHidden, 0, 0.0, 0, 0},
    {1, "Sample Rate", "Sample Rate", "Hz", kReadOnly | kHidden, 0, 0.0, 0, 0},
    {2, "Current Program", "Program", "", kAutomate | V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE | kHidden, 4, 0.0, 0, 4},
    {3, "Entrada", "", "dB", kAutomate, 0, 0.5, -18, 18},
    {4, "Mejorar", "", "%", kAutomate, 0, 0.45, 0, 100},
    {5, "Graves firmes", "", "%", kAutomate, 0, 0.35, 0, 100},
    {6, "Pegada", "", "%", kAutomate, 0, 0.25, 0, 100},
    {7, "Limpieza", "", "%", kAutomate, 0, 0.35, 0, 100},
    {8, "Definicion", "", "%", kAutomate, 0, 0.0, 0, 100},
    {9, "Caracter", "", "%", kAutomate, 0, 0.15, 0, 100},
    {10, "Original / efecto", "", "%", kAutomate, 0, 1.0, 0, 100},
    {11, "Salida", "", "dB", kAutomate, 0, 0.8, -24, 6},
    {12, "Bypass", "", "", kAutomate | V3_PARAM_IS_BYPASS, 1, 0.0, 0, 1},
    {13, "Entrada pico", "", "dB", kReadOnly, 0, 0.0, -90, 12},
    {14, "Salida pico", "", "dB", kReadOnly, 0, 0.0, -90, 12},
    {15, "Control de picos", "", "dB", kReadOnly, 0, 0.0, 0, 30},
    {16, "Control graves", "", "dB", kReadOnly, 0, 0.0, 0, 12},
};

using ParameterView = PluginFixture;

TEST_F(ParameterView, ListsSeventeenParametersAsTheHostViewTableSays)
{
    auto* methods = v3_cpp_obj(fController);
    ASSERT_EQ(methods->get_parameter_count(fController), 17);
    for (const HostRow& row : kRows)
    {
        SCOPED_TRACE(row.title);
        v3_param_info info{};
        ASSERT_EQ(methods->get_parameter_info(fController, static_cast<int32_t>(row.id), &info), V3_OK);
        EXPECT_EQ(info.param_id, row.id);
        EXPECT_EQ(fromUtf16(info.title), row.title);
        EXPECT_EQ(fromUtf16(info.short_title), row.shortTitle);
        EXPECT_EQ(fromUtf16(info.units), row.units);
        EXPECT_EQ(info.flags, row.flags);
        EXPECT_EQ(info.step_count, row.steps);
        EXPECT_NEAR(info.default_normalised_value, row.defaultNormalised, 1e-7);
        EXPECT_EQ(info.unit_id, 0);
        // A fresh controller holds the defaults.
        if (row.id >= 3)
        {
            EXPECT_NEAR(controllerValue(row.id), row.defaultNormalised, 1e-7);
        }
    }
    v3_param_info info{};
    // 17 is the first index past the end and -1 lies before the start; both must be refused, not
    // limited to a valid row.
    EXPECT_NE(methods->get_parameter_info(fController, 17, &info), V3_OK);
    EXPECT_NE(methods->get_parameter_info(fController, -1, &info), V3_OK);
}

// Checks the ends, an inner point and values outside the range for the parameter rows, then the
// two stepped parameters by hand, because they snap to whole values.
TEST_F(ParameterView, ConvertsBetweenNormalisedAndPlainWithTheBooleanMidpointRule)
{
    auto* methods = v3_cpp_obj(fController);
    for (const HostRow& row : kRows)
    {
        if (row.id < 3)
            continue;
        SCOPED_TRACE(row.title);
        const double range = row.maximum - row.minimum;
        EXPECT_DOUBLE_EQ(methods->normalised_parameter_to_plain(fController, row.id, 0.0), row.minimum);
        EXPECT_DOUBLE_EQ(methods->normalised_parameter_to_plain(fController, row.id, 1.0), row.maximum);
        // The bypass goes through this line too: plain 0.3 gives 0.3 back, so only the direction
        // from normalised to plain snaps to 0 or 1. For Salida the plain value is -24 + 0.3 x 30 =
        // -15 dB.
        EXPECT_NEAR(methods->plain_parameter_to_normalised(fController, row.id, row.minimum + 0.3 * range), 0.3, 1e-12);
        // Limited to 0 .. 1 outside the range.
        EXPECT_EQ(methods->plain_parameter_to_normalised(fController, row.id, row.maximum + range), 1.0);
        // A whole range beyond either end: for Salida, 36 dB must give 1 and -54 dB must give 0.
        EXPECT_EQ(methods->plain_parameter_to_normalised(fController, row.id, row.minimum - range), 0.0);
        // The bypass is left out because it turns 0.25 into 0, where a continuous row gives a
        // quarter of its range.
        if (row.id != 12)
        {
            EXPECT_NEAR(methods->normalised_parameter_to_plain(fController, row.id, 0.25),
                        row.minimum + 0.25 * range, 1e-9);
        }
    }
    // The bypass: above the midpoint is on, the midpoint itself is off.
    EXPECT_EQ(methods->normalised_parameter_to_plain(fController, 12, 0.5), 0.0);
    EXPECT_EQ(methods->normalised_parameter_to_plain(fController, 12, 0.5000001), 1.0);
    EXPECT_EQ(methods->normalised_parameter_to_plain(fController, 12, 0.49), 0.0);
    // The program list: entry n is the nearest to normalised x 4.
    EXPECT_EQ(methods->normalised_parameter_to_plain(fController, 2, 0.3), 1.0);
    // 0.9 x 4 = 3.6 goes up to entry 4, as 0.3 x 4 = 1.2 went down to entry 1 above. The way back
    // is exact: 3 / 4 = 0.75.
    EXPECT_EQ(methods->normalised_parameter_to_plain(fController, 2, 0.9), 4.0);
    EXPECT_EQ(methods->plain_parameter_to_normalised(fController, 2, 3.0), 0.75);
}

// Runs each text test once per locale. The C locale belongs to the whole process, which the module
// shares, so a conversion in the module that follows the locale would show here as a wrong decimal
// mark.
class ValueTexts : public PluginFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // Kept as a copy, because the next setlocale call may overwrite the string this one
        // returns. It must be read before the change below, or TearDown would restore the wrong
        // locale.
        fPrevious = std::setlocale(LC_ALL, nullptr);
        const char* inUse = std::setlocale(LC_ALL, GetParam());
        // A null result means that setlocale changed nothing. The skip ends SetUp here, but
        // TearDown still runs, so fPrevious has to be set by now.
        if (inUse == nullptr)
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        fInUse = inUse;
    }
    void TearDown() override
    {
        // Without this the German locale would stay in force for the tests that run later in the
        // same process.
        std::setlocale(LC_ALL, fPrevious.c_str());
        PluginFixture::TearDown();
    }

    std::string text(uint32_t id, double normalised)
    {
        v3_str_128 output{};
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
        EXPECT_EQ(v3_cpp_obj(fController)->get_parameter_string_for_value(fController, id, normalised, output), V3_OK);
        return fromUtf16(output);
    }
    // Returns whether the controller accepted the text, so that a refusal is an ordinary result
    // the tests can expect. The buffer starts zeroed and 128 is its full length.
    bool value(uint32_t id, const char* input, double& normalised)
    {
        v3_str_128 buffer{};
        toUtf16(input, buffer, 128);
        return v3_cpp_obj(fController)->get_parameter_value_for_string(fController, id, buffer, &normalised) == V3_OK;
    }

    std::string fPrevious;
    std::string fInUse;
};

TEST_P(ValueTexts, ShowSixDecimalsWithAPointInEveryLocale)
{
    struct Case
    {
        uint32_t id;
        double normalised;
        const char* text;
    };
    // Parameter rows give the plain value without its unit: id 10 at 0.123 is 12.3 of 100. Stepped
    // rows snap first, so the bypass at 0.75 reads 1, and program 0.25 x 4 = 1 is the second name,
    // numbered 02.
    const Case cases[] = {
        {4, 0.45, "45.000000"},
        {3, 0.0, "-18.000000"},
        {3, 0.5, "0.000000"},
        {11, 0.8, "0.000000"},
        {11, 0.0, "-24.000000"},
        {10, 0.123, "12.300000"},
        {12, 0.5, "0.000000"},
        {12, 0.75, "1.000000"},
        {14, 1.0, "12.000000"},
        {2, 0.0, "01 - Instrumental equilibrada"},
        {2, 0.25, "02 - Graves y 808"},
        {2, 1.0, "05 - Referencia original"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.id, c.normalised), c.text) << "id " << c.id << " at " << c.normalised;

    // The locale of the host's process stays what it was.
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), fInUse);
}

TEST_P(ValueTexts, ReadTheirOwnTextsBack)
{
    for (const HostRow& row : kRows)
    {
        // Only the buffer size and sample rate are left out; the program list takes part, with its
        // names as the texts.
        if (row.id < 2)
            continue;
        SCOPED_TRACE(row.title);
        // All four values fall on program steps, being entries 0, 1, 2 and 4 of the list.
        for (double normalised : {0.0, 0.25, 0.5, 1.0})
        {
            double back = -1.0;
            ASSERT_TRUE(value(row.id, text(row.id, normalised).c_str(), back));
            // Texts are compared, not normalised values, because stepping loses the original: the
            // bypass at 0.25 reads as 0 and comes back as 0, not 0.25.
            EXPECT_EQ(text(row.id, back), text(row.id, normalised));
        }
    }
    double normalised = -1.0;
    ASSERT_TRUE(value(4, " 12.5 %", normalised));
    EXPECT_NEAR(normalised, 0.125, 1e-12);
    // The point is the mark whatever the locale, and a single comma is one too, as a user in
    // a comma locale types it; a unit not the parameter's, words or two marks are no value.
    ASSERT_TRUE(value(4, "12,5", normalised));
    EXPECT_NEAR(normalised, 0.125, 1e-12);
    // An exponent is accepted, and 25 dB lies above the maximum of 18, so the result is limited to
    // 1 and not refused.
    ASSERT_TRUE(value(3, "2.5e1 dB", normalised));
    EXPECT_EQ(normalised, 1.0);
    ASSERT_TRUE(value(12, "On", normalised));
    EXPECT_EQ(normalised, 1.0);
    EXPECT_FALSE(value(4, "12 dB", normalised));
    EXPECT_FALSE(value(4, "12 apples", normalised));
    EXPECT_FALSE(value(4, "1,000.5", normalised));
    // Too large for a double, so it is refused, unlike the 25 dB above, which is a real number
    // outside the range.
    EXPECT_FALSE(value(3, "1e999", normalised));
    EXPECT_FALSE(value(2, "1e999", normalised));
    ASSERT_TRUE(value(3, "+6", normalised));
    // +6 dB lies 24 above the minimum of -18, in a range of 36.
    EXPECT_NEAR(normalised, 24.0 / 36.0, 1e-12);
    ASSERT_TRUE(value(2, "03 - Bateria con pegada", normalised));
    // The third name is entry 2, and 2 / 4 = 0.5.
    EXPECT_EQ(normalised, 0.5);
    EXPECT_FALSE(value(4, "abc", normalised));
    // The C library's own number parsing accepts this word, so the refusal has to be explicit.
    EXPECT_FALSE(value(4, "nan", normalised));
    EXPECT_FALSE(value(4, "", normalised));
}

// GoogleTest allows only letters, digits and underscores in these names, which the German locale's
// name breaks. Anything not starting with C is called German, so a third locale needs its own name
// here, or the names clash.
INSTANTIATE_TEST_SUITE_P(Locales, ValueTexts, ::testing::Values("C", kGermanLocale),
                         [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "German"); });

TEST_F(ParameterView, OffersTheFactoryProgramsAsTheRootUnitsProgramList)
{
    auto** units = queryInterface<v3_unit_information>(fController, v3_unit_information_iid);
    ASSERT_NE(units, nullptr);
    auto* methods = v3_cpp_obj(units);
    ASSERT_EQ(methods->get_unit_count(units), 1);
    v3_unit_info unit{};
    ASSERT_EQ(methods->get_unit_info(units, 0, &unit), V3_OK);
    EXPECT_EQ(unit.id, 0);
    // -1 means no parent, which makes unit 0 the root.
    EXPECT_EQ(unit.parent_unit_id, -1);

    ASSERT_EQ(methods->get_program_list_count(units), 1);
    v3_program_list_info list{};
    ASSERT_EQ(methods->get_program_list_info(units, 0, &list), V3_OK);
    // The unit refers to its list by this id; if the two differed, a host could not connect the
    // programs with the unit.
    EXPECT_EQ(list.id, unit.program_list_id);
    EXPECT_EQ(list.programCount, 5);

    const char* names[] = {"01 - Instrumental equilibrada", "02 - Graves y 808", "03 - Bateria con pegada",
                           "04 - Beat ya procesado", "05 - Referencia original"};
    for (int32_t program = 0; program < 5; ++program)
    {
        v3_str_128 name{};
        ASSERT_EQ(methods->get_program_name(units, list.id, program, name), V3_OK);
        EXPECT_EQ(fromUtf16(name), names[program]);
    }
    v3_str_128 name{};
    EXPECT_NE(methods->get_program_name(units, list.id, 5, name), V3_OK);
    // Gives back the reference that queryInterface took, so that the controller is left with the
    // fixture's own.
    release(units);
}

} // namespace
} // namespace quorvel::vst3test
