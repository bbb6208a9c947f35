// The saved state through the host's calls: the component writes and reads the block, the
// controller reads it with the same reader, in the C and in a German numeric locale.
#include "tests/vst3/PluginFixture.hpp"

#include <clocale>
#include <cmath>

namespace quorvel::vst3test {
namespace {

// Checks the saved state block end to end: controls are set through a process call, the
// component's bytes are saved, and those bytes go back into the component and the controller, in
// some cases a few bytes at a time. The SavedState cases run under two locales, because a decimal
// comma would change both the written and the parsed numbers. The ControllerState cases cover
// unusual values, broken blocks and agreement on the bypass. The list here is the key and value
// order expected from a new instance; parameter ids 3 to 12 follow the same order, from input to
// bypass.
const std::vector<std::string> kFreshStrings = {
    "__dpf_program__", "0", "__dpf_parameters_begin__",
    "input", "0", "improve", "45", "low", "35", "punch", "25", "clean", "35",
    "definition", "0", "character", "15", "mix", "100", "output", "0", "bypass", "0",
    "__dpf_parameters_end__"};

class SavedState : public PluginFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        fPrevious = std::setlocale(LC_ALL, nullptr);
        const char* inUse = std::setlocale(LC_ALL, GetParam());
        if (inUse == nullptr)
            GTEST_SKIP() << "locale " << GetParam() << " is not installed"
                         << " (generate it with locale-gen to run this case)";
        fInUse = inUse;
    }
    void TearDown() override
    {
        // A case skipped for want of its locale never set one.
        if (!fInUse.empty())
        {
            EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), fInUse) << "the process locale changed";
        }
        std::setlocale(LC_ALL, fPrevious.c_str());
        PluginFixture::TearDown();
    }

    // Gives each control one point at offset 0 and delivers them all in a single process call. The
    // values are normalised, 0 to 1, not in the units that the block stores.
    void setControls(const std::vector<std::pair<uint32_t, double>>& values)
    {
        ParameterChanges changes;
        for (const auto& [id, normalised] : values)
            changes.add(id, 0, normalised);
        StereoBlock block(0);
        ASSERT_EQ(process(block, &changes, nullptr), V3_OK);
    }

    std::string fPrevious;
    std::string fInUse;
};

TEST_P(SavedState, FreshInstanceWritesTheExact164Bytes)
{
    const std::vector<uint8_t> expected = stateBlock(kFreshStrings);
    ASSERT_EQ(expected.size(), 164u);
    EXPECT_EQ(saveComponentState(), expected);

    // A host stream that takes 10 bytes per call receives the same block in 17 calls.
    MemoryStream narrow({}, 10);
    // 164 bytes at 10 per call make sixteen full writes and one of 4, so 17. The writer has to
    // advance by the count the stream reports, not by the size it asked for.
    ASSERT_EQ(v3_cpp_obj(fComponent)->get_state(fComponent, narrow.host()), V3_OK);
    EXPECT_EQ(narrow.bytes(), expected);
    EXPECT_EQ(narrow.writeCalls(), 17);
}

TEST_P(SavedState, RoundTripRestoresEveryControlExactly)
{
    // Values with many digits, in their own units after the host's normalisation.
    setControls({{3, 0.123456789}, {4, 0.987654321}, {5, 0.3333333}, {6, 0.7}, {7, 0.01},
                 {8, 0.123}, {9, 0.999}, {10, 0.4321}, {11, 0.654321}, {12, 1.0}});
    const std::vector<uint8_t> saved = saveComponentState();
    std::vector<double> held;
    ASSERT_EQ(loadControllerState(saved), V3_OK);
    // The controller's reading of the saved block is the reference: id 3 lands in held[0] and id
    // 12 in held[9], hence held[id - 3] below.
    for (uint32_t id = 3; id <= 12; ++id)
        held.push_back(controllerValue(id));

    for (int32_t piece : {1 << 30, 1})
    {
        SCOPED_TRACE(piece == 1 ? "1-byte reads" : "one read");
        // Running the fixture's teardown and setup by hand gives each pass a fresh start, so
        // values left by the previous load cannot satisfy the comparison. The framework's own
        // TearDown at the end pairs with the last SetUp.
        TearDown();
        SetUp();
        ASSERT_EQ(loadComponentState(saved, piece), V3_OK);
        // Byte equality means that reading a text and writing it again must yield the same digits,
        // with no rounding drift.
        EXPECT_EQ(saveComponentState(), saved);
        ASSERT_EQ(loadControllerState(saved, piece), V3_OK);
        for (uint32_t id = 3; id <= 12; ++id)
            EXPECT_EQ(controllerValue(id), held[id - 3]) << id;
    }
    // The bypass travels with the block: on for both sides.
    EXPECT_EQ(controllerValue(12), 1.0);
}

TEST_P(SavedState, ComponentReadsProgramAndValuesAndWritesThemBack)
{
    auto block = stateBlock({"__dpf_program__", "7", "__dpf_parameters_begin__", "improve", "12.5",
                             "__dpf_parameters_end__"});
    // The keys here are longer than 3 bytes, so each one spans several reads and has to be joined
    // up by the reader.
    ASSERT_EQ(loadComponentState(block, 3), V3_OK);
    // "__dpf_program__" takes 15 characters plus a terminator, so the program's text starts at
    // offset 16; a string built from that pointer stops at the next zero byte.
    const std::vector<uint8_t> saved = saveComponentState();
    // Program 7 loads nothing but stays the current program; "12.5" is read with a point.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()) + 16), "7");
    const std::string text(saved.begin(), saved.end());
    // The length 13 is 8 bytes for the key and 5 for the value, terminators included; without it
    // the string would end at the first zero. The literal is split because "\012" would be read as
    // one octal escape.
    EXPECT_NE(text.find(std::string("improve\0" "12.5\0", 13)), std::string::npos);
}

// A block of a later version with a state-key section holding long values (a path, a
// description): both sides read it, in read calls of the stream's own size, and keep the
// values after the section.
TEST_P(SavedState, BlockWithLongStateValuesFromALaterVersionReads)
{
    // The 40000-character value needs hundreds of reads at 97 bytes each, so a key or value can
    // start in one read and finish many reads later.
    const std::vector<uint8_t> block = stateBlock({"__dpf_program__", "2", "__dpf_state_begin__", "file",
                                                   std::string(40000, 'p'), "notes", std::string(300, 'n'),
                                                   "__dpf_state_end__", "__dpf_parameters_begin__", "mix", "62.5",
                                                   "__dpf_parameters_end__"});
    for (const int32_t piece : {1 << 30, 97})
    {
        SCOPED_TRACE(piece);
        ASSERT_EQ(loadComponentState(block, piece), V3_OK);
        ASSERT_EQ(loadControllerState(block, piece), V3_OK);
        const std::vector<uint8_t> saved = saveComponentState();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()) + 16), "2");
        const std::string text(saved.begin(), saved.end());
        EXPECT_NE(text.find(std::string("mix\0" "62.5\0", 9)), std::string::npos);
        EXPECT_NEAR(controllerValue(10), 0.625, 1e-7);
        EXPECT_EQ(text.find("__dpf_state_begin__"), std::string::npos) << "this version writes no state keys";
    }
}

// Test name suffixes may hold only letters, digits and underscores, so the locale is mapped to a
// plain word by its first letter.
INSTANTIATE_TEST_SUITE_P(Locales, SavedState, ::testing::Values("C", kGermanLocale),
                         [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "German"); });

using ControllerState = PluginFixture;

TEST_F(ControllerState, ItsOwnStateCallsAreNotImplemented)
{
    MemoryStream stream;
    EXPECT_EQ(v3_cpp_obj(fController)->get_state(fController, stream.host()), V3_NOT_IMPLEMENTED);
    EXPECT_TRUE(stream.bytes().empty());
    MemoryStream full(stateBlock(kFreshStrings));
    EXPECT_EQ(v3_cpp_obj(fController)->set_state(fController, full.host()), V3_NOT_IMPLEMENTED);
    // No read calls means that the state is refused before the stream is touched.
    EXPECT_EQ(full.readCalls(), 0);
}

TEST_F(ControllerState, ReportsTheValuesItsProcessorHoldsNotTheTexts)
{
    auto block = stateBlock({"__dpf_program__", "2", "__dpf_parameters_begin__",
                             "input", "25", "punch", "nan", "mix", "1e39", "clean", "abc",
                             "character", "inf", "in_peak", "5", "__dpf_parameters_end__"});
    ASSERT_EQ(loadControllerState(block), V3_OK);
    EXPECT_EQ(controllerValue(2), 0.5);           // program 2, "03 - Bateria con pegada"
    EXPECT_EQ(controllerValue(3), 1.0);           // "25" is held as 18
    EXPECT_NEAR(controllerValue(6), 0.55, 1e-7);  // "nan": program 2's punch stays
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it is rejected
    // like an infinity.
    EXPECT_EQ(controllerValue(10), 1.0);          // "1e39": program 2's mix 100 stays
    // Text without a number is not treated like "nan": it yields a finite 0, which is applied over
    // the program's value.
    EXPECT_EQ(controllerValue(7), 0.0);           // "abc" reads as 0
    EXPECT_NEAR(controllerValue(9), 0.15, 1e-7);  // "inf" ignored
    EXPECT_NEAR(controllerValue(4), 0.5, 1e-7);   // improve from program 2
    EXPECT_EQ(controllerValue(13), 0.0);          // meters are never read from a block
    for (uint32_t id = 0; id < 17; ++id)
        EXPECT_TRUE(std::isfinite(controllerValue(id)) && controllerValue(id) >= 0.0 && controllerValue(id) <= 1.0);
}

TEST_F(ControllerState, KeepsPairsInStepAfterANegativeProgram)
{
    auto block = stateBlock({"__dpf_program__", "-1", "__dpf_parameters_begin__", "low", "80",
                             "output", "-6", "__dpf_parameters_end__"});
    ASSERT_EQ(loadControllerState(block), V3_OK);
    EXPECT_EQ(controllerValue(2), 0.0);
    EXPECT_NEAR(controllerValue(5), 0.8, 1e-7);
    // -6 lies 18 units above the bottom of a range 30 units wide, which gives 0.6.
    EXPECT_NEAR(controllerValue(11), 18.0 / 30.0, 1e-7);
}

TEST_F(ControllerState, FailsOnBrokenBlocksButKeepsWhatWasApplied)
{
    struct Broken
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated = stateBlock({"__dpf_program__", "1", "__dpf_parameters_begin__", "low", "90"});
    truncated.resize(truncated.size() - 2);  // no terminator
    const Broken cases[] = {
        {"program after the parameters",
         stateBlock({"__dpf_parameters_begin__", "low", "90", "__dpf_parameters_end__", "__dpf_program__", "1"})},
        {"no terminator", truncated},
        {"empty block", {}},
        {"end marker in the initial section", stateBlock({"__dpf_parameters_end__"})},
    };
    // All four blocks go into the same pair of objects without a reset, so each failure must also
    // leave earlier values alone.
    for (const Broken& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadControllerState(c.bytes), V3_INTERNAL_ERR);
        EXPECT_EQ(loadComponentState(c.bytes), V3_INTERNAL_ERR);
    }
    // Checked once after all the failures: low at 90 has to survive the empty block and the stray
    // end marker too.
    EXPECT_NEAR(controllerValue(5), 0.9, 1e-7);
}

// A damaged or hostile project whose stream never ends: both readers stop at their bound and
// fail, and neither side changes (the stream itself gives up long after, so a reader that never
// stops still ends this test).
TEST_F(ControllerState, StreamsThatNeverEndAreRefusedAndChangeNothing)
{
    ASSERT_EQ(loadComponentState(stateBlock({"__dpf_program__", "3", "__dpf_parameters_begin__", "low", "90",
                                             "__dpf_parameters_end__"})),
              V3_OK);
    ASSERT_EQ(loadControllerState(saveComponentState()), V3_OK);
    const std::vector<uint8_t> before = saveComponentState();
    std::vector<double> controllerBefore;
    for (uint32_t id = 0; id < 17; ++id)
        controllerBefore.push_back(controllerValue(id));

    for (const test::EndlessKind& s : test::endlessKinds())
    {
        SCOPED_TRACE(s.name);
        testing::internal::CaptureStderr();
        EndlessStream toComponent(s.pattern, s.opening);
        EXPECT_EQ(v3_cpp_obj(fComponent)->set_state(fComponent, toComponent.host()), V3_INTERNAL_ERR);
        EXPECT_LE(toComponent.delivered(), 1u << 20);
        EndlessStream toController(s.pattern, s.opening);
        EXPECT_EQ(v3_cpp_obj(fController)->set_component_state(fController, toController.host()), V3_INTERNAL_ERR);
        EXPECT_LE(toController.delivered(), 1u << 20);
        testing::internal::GetCapturedStderr();

        EXPECT_EQ(saveComponentState(), before);
        for (uint32_t id = 0; id < 17; ++id)
            EXPECT_EQ(controllerValue(id), controllerBefore[id]) << id;
    }
}

TEST_F(ControllerState, ComponentAndControllerAgreeOnTheBypass)
{
    // The block has no program entry, which is accepted. The controller then gets what the
    // component saved, not this block, so the bypass must pass through both.
    auto block = stateBlock({"__dpf_parameters_begin__", "bypass", "1", "__dpf_parameters_end__"});
    ASSERT_EQ(loadComponentState(block), V3_OK);
    ASSERT_EQ(loadControllerState(saveComponentState()), V3_OK);
    EXPECT_EQ(controllerValue(12), 1.0);
}

} // namespace
} // namespace quorvel::vst3test
