/*
 * Builds state blocks as bytes, has readStateBlock read them from a memory stream into a receiver,
 * and checks how the reading ended and what it left behind. Each reading goes through readWith,
 * which starts from the same known instance and gathers the result, program number, report,
 * receiver and stream figures in one Outcome. The case table states those endings for well-formed,
 * malformed and failing input, and runs them in large and in one-byte pieces. Pairs take effect as
 * they are read, so a failed reading can still have changed the program or some controls. The
 * remaining tests cover long strings, the report's fields and the log.
 */
#include "state/StateBlock.hpp"

#include "tests/state/StateTestDoubles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using test::blockOf;
using test::ClampingReceiver;
using test::MemoryStream;
using test::StreamOptions;

using test::kBegin;
using test::kEnd;
using test::kProgram;
using test::kStateBegin;
using test::kStateEnd;
// No block here names program 2, so finding 2 afterwards means that the number was left alone. The
// check of programSeen in the case table relies on this: a new case that names program 2 without
// loading it would break it.
constexpr uint32_t kProgramBefore = 2;

// The instance before each reading: program 2 current, two controls away from every
// program's values, so that a load and a set can both be seen.
ClampingReceiver receiverBefore()
{
    ClampingReceiver receiver;
    receiver.setParameterValue(kParamImprove, 77.0f);
    receiver.setParameterValue(kParamMix, 50.0f);
    return receiver;
}

// The defaults are the state before a reading. readWith hands program, report and receiver to the
// reader by reference, so whatever the reader does not touch still shows its old value.
struct Outcome
{
    StateResult result;
    uint32_t program = kProgramBefore;
    StateReadReport report;
    ClampingReceiver receiver = receiverBefore();
    int streamCalls = 0;
    int32_t largestAsked = 0;
};

Outcome readWith(const std::string& block, StreamOptions options = {})
{
    Outcome outcome;
    MemoryStream stream(options, block);
    outcome.result = readStateBlock(stream, outcome.receiver, outcome.program, &outcome.report);
    // The stream ends with this function, so its figures are copied out for the tests that check
    // how the block was asked for.
    outcome.streamCalls = stream.calls();
    outcome.largestAsked = stream.largestAsked();
    return outcome;
}

// Leaves out streamCalls and largestAsked, which may differ between piece sizes while the outcome
// must not.
void expectSameOutcome(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.result.kind, b.result.kind);
    EXPECT_EQ(a.result.streamCode, b.result.streamCode);
    EXPECT_EQ(a.program, b.program);
    EXPECT_EQ(a.receiver.fLoadedPrograms, b.receiver.fLoadedPrograms);
    EXPECT_EQ(a.report.programSeen, b.report.programSeen);
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        EXPECT_EQ(a.receiver.fValues[i], b.receiver.fValues[i]) << kParamSpecs[i].symbol;
        EXPECT_EQ(a.report.valueSeen[i], b.report.valueSeen[i]) << kParamSpecs[i].symbol;
    }
}

// Program 3, a state-key section, then values with awkward texts among ignored pairs.
const std::string kRichBlock = blockOf({kProgram, "3", kStateBegin, "some_key", "some value", kStateEnd,
                                        kBegin, "input", "-17.99", "in_peak", "-20", "improve", "12.3",
                                        "mix", "abc", "clean", "1.00000001169e-07", "Output", "4",
                                        "output", "25", kEnd});

TEST(StateReadPieces, AnyPieceSizeReadsAsOnePiece)
{
    const Outcome whole = readWith(kRichBlock);
    ASSERT_TRUE(whole.result.ok());
    EXPECT_EQ(whole.program, 3u);
    // Program 3 is loaded first and the pairs then go over its values. "Output" with a capital is
    // no known symbol, so its 4 is ignored, and the 25 for "output" is held at the upper limit of
    // 6.
    EXPECT_EQ(whole.receiver.fValues[kParamImprove], 12.3f);
    EXPECT_EQ(whole.receiver.fValues[kParamClean], 1e-7f);
    EXPECT_EQ(whole.receiver.fValues[kParamOutput], 6.0f);
    for (const int32_t piece : {1, 2, 7, 16, 17})
    {
        SCOPED_TRACE(piece);
        StreamOptions options;
        options.maxBytesPerCall = piece;
        const Outcome pieces = readWith(kRichBlock, options);
        expectSameOutcome(pieces, whole);
        // Shows that the stream really cut the block up: reaching the terminator at index n takes
        // at least n / piece calls, the division rounding down.
        EXPECT_GE(pieces.streamCalls, static_cast<int>(kRichBlock.find('\xFE')) / piece);
    }
}

// Strings that straddle the reader's own pieces of at most 511 bytes.
TEST(StateReadPieces, LongBlockIsReadIn511BytePieces)
{
    // With false, blockOf leaves the terminator off, so that further strings can be appended. Only
    // the last call below adds it; an earlier one would end the reading there.
    std::string block = blockOf({kStateBegin}, false);
    for (int i = 0; i < 40; ++i)
        block += blockOf({"key_" + std::to_string(i), std::string(100 + i, 'v')}, false);
    block += blockOf({kStateEnd, kBegin, "input", "7.5", "bypass", "1"});
    // The 40 values have 100 to 139 characters, 4780 together. Above 4000 bytes the block needs at
    // least eight pieces of 511, so the string boundaries fall at many places within them.
    ASSERT_GT(block.size(), 4000u);

    const Outcome outcome = readWith(block);
    ASSERT_TRUE(outcome.result.ok());
    // Equality checks both sides: the reader never asks for more than 511 bytes, and it does ask
    // for that many at least once.
    EXPECT_EQ(outcome.largestAsked, 511);
    EXPECT_EQ(outcome.receiver.fValues[kParamInput], 7.5f);
    EXPECT_EQ(outcome.receiver.fValues[kParamBypass], 1.0f);
}

// One row of the table: what is read, and the whole state expected afterwards. Controls that are
// not in changed are expected to hold what the loads, or the instance before, gave them.
struct ReadCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string block;
    StreamOptions options;
    StateResult::Kind kind;
    uint32_t program;                      // the current program number afterwards
    std::vector<uint32_t> loads;           // the programs the receiver was asked to load
    std::map<ParamIndex, float> changed;   // held values the block's pairs set, after the loads
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Calls count from 0. The first case fails at call 1 with pieces of 20 bytes: call 0 delivers the
// 18 bytes of the program pair, so program 1 is loaded, and the error comes before the value of
// "input" has arrived.
StreamOptions failingAt(int call, int32_t code, int32_t piece)
{
    StreamOptions options;
    options.failingCall = call;
    options.failCode = code;
    options.maxBytesPerCall = piece;
    return options;
}

// For a stream that returns a count it cannot have delivered. The reader must fail on it rather
// than use the count as a length.
StreamOptions lying(StreamOptions::Lie lie)
{
    StreamOptions options;
    options.lie = lie;
    return options;
}

// Exactly 255 characters, the longest text accepted for a value that is used. The spaces after the
// 5 do not change the number. OverlongValueFails adds one more space, and the reading fails.
const std::string k255 = "5" + std::string(254, ' ');

// Each row gives name, block, options, result, program, loads and changed values. In
// SecondProgramPair program 1 is loaded before the second pair fails, so the row expects an error
// and still program 1. "4294967296" is 2^32, which would wrap to 0 in 32 bits; the pair is skipped
// whole, and the "input" pair after it is still read as a pair. "1e39" is beyond the largest
// float, so it counts as non-finite and the control keeps its value, while "abc" reads as 0. In
// MarkerAsValueIsJustText the end marker stands where a value belongs, so the section stays open
// and "low" is still set.
std::vector<ReadCase> readCases()
{
    using Kind = StateResult::Kind;
    const Kind ok = StateResult::kOk;
    const Kind internal = StateResult::kInternalError;
    const uint32_t before = kProgramBefore;
    return {
        {"StreamErrorPassesThroughAfterWhatWasApplied",
         blockOf({kProgram, "1", kBegin, "input", "5"}), failingAt(1, 5, 20), StateResult::kStreamError,
         1, {1}, {}},
        {"EmptyBlock", "", {}, internal, before, {}, {}},
        {"EndsBeforeTheTerminator", blockOf({kProgram, "1", kBegin, "input", "5"}, false), {}, internal,
         1, {1}, {{kParamInput, 5.0f}}},
        {"EndsInsideAString", std::string("__dpf_prog", 10), {}, internal, before, {}, {}},
        {"StateEndInInitialSection", blockOf({kStateEnd}), {}, internal, before, {}, {}},
        {"ParametersEndInNeutralSection", blockOf({kProgram, "1", kEnd}), {}, internal, 1, {1}, {}},
        {"StateBeginInsideParameters", blockOf({kBegin, "input", "5", kStateBegin}), {}, internal, before, {},
         {{kParamInput, 5.0f}}},
        {"SecondParametersSection", blockOf({kBegin, kEnd, kBegin, "input", "5"}), {}, internal, before, {}, {}},
        {"ParametersBeginInsideStateKeys", blockOf({kStateBegin, kBegin, "input", "5"}), {}, internal, before, {}, {}},
        {"ProgramAfterParametersFailsAfterApplyingThem",
         blockOf({kBegin, "input", "5", kEnd, kProgram, "1"}), {}, internal, before, {}, {{kParamInput, 5.0f}}},
        {"ProgramAfterStateSection", blockOf({kStateBegin, kStateEnd, kProgram, "1"}), {}, internal, before, {}, {}},
        {"SecondProgramPair", blockOf({kProgram, "1", kProgram, "3"}), {}, internal, 1, {1}, {}},
        {"ProgramInsideStateKeys", blockOf({kStateBegin, kProgram, "1"}), {}, internal, before, {}, {}},
        {"NegativeProgramSkippedInStep", blockOf({kProgram, "-3", kBegin, "input", "4"}), {}, ok, before, {},
         {{kParamInput, 4.0f}}},
        {"ProgramBeyond32BitsSkippedInStep", blockOf({kProgram, "4294967296", kBegin, "input", "4"}), {}, ok,
         before, {}, {{kParamInput, 4.0f}}},
        {"ProgramSevenKeptNotLoaded", blockOf({kProgram, "7", kBegin, "input", "4"}), {}, ok, 7, {},
         {{kParamInput, 4.0f}}},
        {"ProgramWithoutDigitsIsZero", blockOf({kProgram, "x"}), {}, ok, 0, {0}, {}},
        {"ProgramFourLoads", blockOf({kProgram, "4"}), {}, ok, 4, {4}, {}},
        {"NoProgramPairLoadsNothing", blockOf({kBegin, "low", "60", kEnd}), {}, ok, before, {}, {{kParamLow, 60.0f}}},
        {"ProgramValueOverridesProgramTable", blockOf({kProgram, "1", kBegin, "mix", "20", kEnd}), {}, ok, 1, {1},
         {{kParamMix, 20.0f}}},
        {"MeterSymbolIgnored", blockOf({kBegin, "in_peak", "-20", "low_gr", "3", kEnd}), {}, ok, before, {}, {}},
        {"UnknownSymbolsIgnored", blockOf({kBegin, "Input", "5", "inputs", "5", "", "5", kEnd}), {}, ok, before, {},
         {}},
        {"InputTwiceKeepsTheSecond", blockOf({kBegin, "input", "5", "input", "-6", kEnd}), {}, ok, before, {},
         {{kParamInput, -6.0f}}},
        {"OutOfRangeIsHeldAtTheLimit", blockOf({kBegin, "input", "25", "output", "-100", kEnd}), {}, ok, before, {},
         {{kParamInput, 18.0f}, {kParamOutput, -24.0f}}},
        {"TextThatIsNoNumberIsZero", blockOf({kBegin, "mix", "abc", kEnd}), {}, ok, before, {}, {{kParamMix, 0.0f}}},
        {"NonFiniteChangesNothing", blockOf({kBegin, "mix", "nan", "improve", "inf", "low", "1e39", "punch", "-1e39",
                                             kEnd}),
         {}, ok, before, {}, {}},
        {"MissingSectionEndAccepted", blockOf({kBegin, "input", "3"}), {}, ok, before, {}, {{kParamInput, 3.0f}}},
        {"TerminatorWhereAValueWouldBegin", blockOf({kBegin, "input"}), {}, ok, before, {}, {}},
        {"NothingAfterTheTerminatorIsRead", blockOf({kBegin, "input", "3"}) + blockOf({"low", "60"}), {}, ok, before,
         {}, {{kParamInput, 3.0f}}},
        {"StateKeySectionIgnored", blockOf({kStateBegin, "input", "9", kProgram + std::string("x"), "1", kStateEnd,
                                            kBegin, "low", "60", kEnd}),
         {}, ok, before, {}, {{kParamLow, 60.0f}}},
        {"PairsOutsideSectionsIgnored", blockOf({"input", "9", kProgram, "1", "low", "60", kBegin, kEnd, "low", "61"}),
         {}, ok, 1, {1}, {}},
        {"MarkerAsValueIsJustText", blockOf({kBegin, "input", kEnd, "low", "60"}), {}, ok, before, {},
         {{kParamInput, 0.0f}, {kParamLow, 60.0f}}},
        {"LongestTextAccepted", blockOf({kBegin, "input", k255}), {}, ok, before, {}, {{kParamInput, 5.0f}}},
        {"OverlongValueFails", blockOf({kBegin, "input", k255 + " "}), {}, internal, before, {}, {}},
        {"OverlongProgramNumberFails", blockOf({kProgram, std::string(300, '1')}), {}, internal, before, {}, {}},
        // Texts the reader ignores pass at any length, and a 0xFE inside one is no terminator.
        {"OverlongKeyIsIgnoredWithItsValue",
         blockOf({kBegin, std::string(100000, 'k'), "1", "low", "60", kEnd}), {}, ok, before, {}, {{kParamLow, 60.0f}}},
        {"OverlongKeyLikeASymbolIsIgnored", blockOf({kBegin, "input" + std::string(300, ' '), "5", kEnd}), {}, ok,
         before, {}, {}},
        {"OverlongStateKeyAndValuePassOver",
         blockOf({kProgram, "1", kStateBegin, std::string(70000, 'k'), "v\xFE" + std::string(70000, 'v'),
                  "short", std::string(256, 'v'), kStateEnd, kBegin, "mix", "20", kEnd}),
         {}, ok, 1, {1}, {{kParamMix, 20.0f}}},
        {"OverlongValuesOfIgnoredPairsPassOver",
         blockOf({"stray", std::string(5000, 'v'), kBegin, "in_peak", std::string(5000, '1'), "Input",
                  std::string(5000, '2'), "low", "60", kEnd, "after", std::string(5000, '3')}),
         {}, ok, before, {}, {{kParamLow, 60.0f}}},
        {"MarkerAfterAnOverlongValueIsSeen",
         blockOf({kStateBegin, "key", std::string(1000, 'v'), kProgram, "1"}), {}, internal, before, {}, {}},
        {"CountAboveWhatWasAskedFails", blockOf({kProgram, "1"}), lying(StreamOptions::Lie::kMoreThanAsked),
         internal, before, {}, {}},
        {"NegativeCountFails", blockOf({kProgram, "1"}), lying(StreamOptions::Lie::kNegative), internal, before, {},
         {}},
    };
}

class StateReadCases : public testing::TestWithParam<ReadCase>
{
};

TEST_P(StateReadCases, EndsAsTheFormatSays)
{
    const ReadCase& c = GetParam();
    // Once in pieces as large as the reader asks for and once byte by byte, so that every string
    // and marker is also split at each of its bytes.
    for (const int32_t piece : {std::numeric_limits<int32_t>::max(), 1})
    {
        StreamOptions options = c.options;
        // A case with a piece size of its own keeps it, because the call that fails must fall at a
        // certain byte. Such a case runs twice in the same way.
        if (options.maxBytesPerCall == std::numeric_limits<int32_t>::max())
            options.maxBytesPerCall = piece;
        SCOPED_TRACE(options.maxBytesPerCall);
        const Outcome outcome = readWith(c.block, options);

        EXPECT_EQ(outcome.result.kind, c.kind);
        // The stream's code is compared only for a stream error, the one ending for which the
        // table gives a code.
        if (c.kind == StateResult::kStreamError)
        {
            EXPECT_EQ(outcome.result.streamCode, c.options.failCode);
        }
        EXPECT_EQ(outcome.program, c.program);
        EXPECT_EQ(outcome.receiver.fLoadedPrograms, c.loads);
        EXPECT_EQ(outcome.receiver.fRejectedCalls, 0) << "no meter index and no non-finite value is passed on";

        // The expected values come from replaying the listed loads on a fresh receiver, with the
        // row's changed values laid over them. For program 1 with "mix" 20, every control must
        // hold program 1's value except mix. For program 7 nothing is loaded, so improve stays at
        // 77 and mix at 50.
        ClampingReceiver loaded = receiverBefore();
        for (const uint32_t program : c.loads)
            loaded.loadProgram(program);
        for (uint32_t i = 0; i < kControlCount; ++i)
        {
            const auto found = c.changed.find(static_cast<ParamIndex>(i));
            const float expected = found != c.changed.end() ? found->second : loaded.fValues[i];
            EXPECT_EQ(outcome.receiver.fValues[i], expected) << kParamSpecs[i].symbol;
            // Holds for failed readings too: the report gives the value of every control as the
            // receiver has it at the end, whether or not the block named it.
            EXPECT_EQ(outcome.report.valueHeld[i], outcome.receiver.fValues[i]) << kParamSpecs[i].symbol;
        }
        // A program counts as seen when it was loaded or when the number changed. Program 7 is not
        // loaded but replaces the 2, so it is seen; "-3" does neither, so it is not.
        EXPECT_EQ(outcome.report.programSeen, !c.loads.empty() || c.program != kProgramBefore);
        if (outcome.report.programSeen)
        {
            EXPECT_EQ(outcome.report.program, c.program);
        }
    }
}

// ValuesIn copies the rows, so the vector returned by readCases need not outlive this call.
INSTANTIATE_TEST_SUITE_P(FailureTable, StateReadCases, testing::ValuesIn(readCases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A project saved by a later version that writes state keys with long values: every string
// straddles the reader's pieces, and the values after the section still arrive.
TEST(StateReadPieces, LaterVersionWithLongStateValuesReads)
{
    std::string block = blockOf({kProgram, "3", kStateBegin}, false);
    // The values are 1000, 2001, 3002 and so on up to 6005 characters long, each of a letter of
    // its own. The uneven lengths shift the place where each string meets the end of a piece.
    for (int i = 0; i < 6; ++i)
        block += blockOf({"key_" + std::to_string(i), std::string(1000 * (i + 1) + i, static_cast<char>('a' + i))},
                         false);
    // The 2000 digits are far over the 255 allowed for a value that is used, but the symbol is
    // unknown, so the pair is passed over and "bypass" after it is still set.
    block += blockOf({kStateEnd, kBegin, "input", "-4.5", "future_control", std::string(2000, '7'), "bypass", "1",
                      kEnd});
    for (const int32_t piece : {511, 100, 1})
    {
        SCOPED_TRACE(piece);
        StreamOptions options;
        options.maxBytesPerCall = piece;
        const Outcome outcome = readWith(block, options);
        ASSERT_TRUE(outcome.result.ok());
        EXPECT_EQ(outcome.program, 3u);
        EXPECT_EQ(outcome.receiver.fLoadedPrograms, std::vector<uint32_t>{3});
        EXPECT_EQ(outcome.receiver.fValues[kParamInput], -4.5f);
        EXPECT_EQ(outcome.receiver.fValues[kParamBypass], 1.0f);
        // The block has no pair for low, so it must hold the value that loading program 3 gave it.
        EXPECT_EQ(outcome.receiver.fValues[kParamLow], kFactoryPrograms[3][kParamLow]);
    }
}

TEST(StateReadReport, TellsSeenAndReadValuesApartFromHeldOnes)
{
    // Three ways for a seen value to differ from the held one: 25 is read but held at the limit of
    // 18, while "nan" and the overflowing "1e39" leave the controls as they were. Mix therefore
    // stays at the 50 set by receiverBefore, and low at the 35 a new receiver starts with.
    const Outcome outcome = readWith(blockOf({kBegin, "input", "25", "mix", "nan", "low", "1e39", kEnd}));
    ASSERT_TRUE(outcome.result.ok());
    const StateReadReport& report = outcome.report;
    EXPECT_FALSE(report.programSeen);
    EXPECT_FALSE(report.programLoaded);
    EXPECT_TRUE(report.valueSeen[kParamInput]);
    EXPECT_TRUE(report.valueSeen[kParamMix]);
    EXPECT_TRUE(report.valueSeen[kParamLow]);
    EXPECT_FALSE(report.valueSeen[kParamImprove]);
    EXPECT_EQ(report.valueRead[kParamInput], 25.0f);
    EXPECT_EQ(report.valueHeld[kParamInput], 18.0f);
    EXPECT_EQ(report.valueHeld[kParamMix], 50.0f);
    EXPECT_EQ(report.valueHeld[kParamLow], 35.0f);
}

TEST(StateReadReport, ProgramSevenIsReportedAndWrittenAgain)
{
    testing::internal::CaptureStderr();
    Outcome outcome = readWith(blockOf({kProgram, "7"}));
    // Ends the capture begun above. It comes before the first assertion, so that a failure there
    // does not leave stderr captured.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome.result.ok());
    EXPECT_TRUE(outcome.report.programSeen);
    EXPECT_FALSE(outcome.report.programLoaded);
    EXPECT_NE(log.find("\"7\""), std::string::npos) << log;

    MemoryStream written;
    ASSERT_TRUE(writeStateBlock(written, outcome.program, outcome.receiver).ok());
    // 15 characters, a NUL, the 7 and a NUL make 18 bytes, and the length is given because the
    // text contains NULs. The literal is split after the first \0 because "\07" would be read as
    // one octal escape.
    EXPECT_EQ(written.bytes().compare(0, 18, std::string("__dpf_program__\0" "7\0", 18)), 0);
}

TEST(StateReadReport, NegativeProgramIsReportedOnce)
{
    testing::internal::CaptureStderr();
    const Outcome outcome = readWith(blockOf({kProgram, "-3"}));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome.result.ok());
    // Unlike 7, a negative number is not kept: the program stays as it was, the report does not
    // count it as seen, and the log line is the only trace of it.
    EXPECT_FALSE(outcome.report.programSeen);
    EXPECT_NE(log.find("\"-3\""), std::string::npos) << log;
    // One newline means one line in the log, so the skipped pair is not reported a second time at
    // a later stage.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

} // namespace
} // namespace quorvel
