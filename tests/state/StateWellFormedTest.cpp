// The well-formed-only reading, for hosts that expect a plug-in to refuse bytes that are not
// its own: every block this plug-in writes, and a later version's, is applied; anything else
// is refused with nothing changed.
#include "state/StateBlock.hpp"

#include "tests/state/StateTestDoubles.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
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
// None of the blocks in this file names program 2, so a reading that stores a number it should
// have refused, or fails to store one it accepted, shows up as a difference.
constexpr uint32_t kProgramBefore = 2;

ClampingReceiver receiverBefore()
{
    ClampingReceiver receiver;
    // Mix is set explicitly, so a block that leaves it out must end with 50 whatever default
    // kParamSpecs gives.
    receiver.setParameterValue(kParamMix, 50.0f);
    return receiver;
}

// Everything one reading can touch, starting from the known state before it; readWellFormed()
// passes program, receiver and report to the reader, which changes them in place.
struct Reading
{
    StateResult result;
    uint32_t program = kProgramBefore;
    ClampingReceiver receiver = receiverBefore();
    StateReadReport report;
};

// The stream hands out at most piece bytes per read call. With 1 every text is split across calls;
// with 511 a long one still is, such as a 3000-byte state value.
Reading readWellFormed(const std::string& block, int32_t piece = 511)
{
    Reading reading;
    StreamOptions options;
    options.maxBytesPerCall = piece;
    MemoryStream stream(options, block);
    // Whatever the reader prints to stderr is captured and dropped. gtest allows one capture at a
    // time, so each must be ended by GetCapturedStderr() before the next reading starts.
    testing::internal::CaptureStderr();
    reading.result = readStateBlock(stream, reading.receiver, reading.program, &reading.report,
                                    StateReading::kWellFormedOnly);
    testing::internal::GetCapturedStderr();
    return reading;
}

// Writes a block from a fresh receiver. The values are clamped on the way in, and controls beyond
// the end of the list keep their defaults, so an empty list writes the defaults.
std::string written(uint32_t program, const std::vector<float>& values)
{
    ClampingReceiver receiver;
    for (uint32_t i = 0; i < values.size(); ++i)
        receiver.setParameterValue(i, values[i]);
    MemoryStream stream;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(writeStateBlock(stream, program, receiver).ok());
    return stream.bytes();
}

// Every block the writer makes is taken, whatever the values' texts look like (exponents,
// signs, twelve digits) and whatever the program number, in any piece size.
TEST(StateWellFormed, EveryWrittenBlockIsApplied)
{
    // The last program, 4294967295, is the largest a uint32_t holds; one more is among the refused
    // cases. The -0.0f keeps its sign through the clamping, since std::min and std::max return
    // their first argument when both compare equal.
    const struct
    {
        uint32_t program;
        std::vector<float> values;
    } kWritten[] = {
        {0, {}},
        {4, {-18.0f, 0.0f, 100.0f, 1e-7f, 12.3f, 0.1f, 99.99f, 0.0f, -24.0f, 1.0f}},
        {1, {18.0f, 100.0f, 0.0f, 33.3333f, 1e-30f, 50.5f, 3e-5f, 100.0f, 6.0f, 0.0f}},
        {7, {-0.0f, 45.0f}},
        {4294967295u, {17.123456f}},
    };
    for (const auto& w : kWritten)
    {
        const std::string block = written(w.program, w.values);
        for (const int32_t piece : {511, 1})
        {
            SCOPED_TRACE(block.substr(0, 40) + " in pieces of " + std::to_string(piece));
            const Reading reading = readWellFormed(block, piece);
            ASSERT_TRUE(reading.result.ok());
            EXPECT_EQ(reading.program, w.program);
            MemoryStream again;
            ASSERT_TRUE(writeStateBlock(again, reading.program, reading.receiver).ok());
            // Writing the result again and comparing bytes checks all controls at once, and more
            // strictly than comparing floats: -0.0f equals 0.0f as a number but not as text.
            EXPECT_EQ(again.bytes(), block);
        }
    }
}

// A later version may write state keys, more programs, more controls and wider ranges.
TEST(StateWellFormed, ALaterVersionsBlockIsApplied)
{
    // Two state sections, one value longer than a single 511-byte read and one empty value come
    // before the parameters. "input" appears twice and the later -6 wins over -4.5; "output" asks
    // for 12 and ends at its maximum, 6.
    const std::string block = blockOf({kProgram, "9", kStateBegin, "theme", "dark", "notes", std::string(3000, 'n'),
                                       kStateEnd, kStateBegin, "more", "", kStateEnd, kBegin, "input", "-4.5",
                                       "future_control", "7", "in_peak", "-20", "output", "12", "input", "-6", kEnd});
    const Reading reading = readWellFormed(block);
    ASSERT_TRUE(reading.result.ok());
    EXPECT_EQ(reading.program, 9u);
    // Program 9 is kept as the number but not loaded. The receiver records a program before
    // checking its range, so even an attempt to load it would show here.
    EXPECT_TRUE(reading.receiver.fLoadedPrograms.empty());
    EXPECT_EQ(reading.receiver.fValues[kParamInput], -6.0f);
    EXPECT_EQ(reading.receiver.fValues[kParamOutput], 6.0f);
    EXPECT_EQ(reading.receiver.fValues[kParamMix], 50.0f);
}

// The name also becomes part of the test's name, so it must be unique and use only letters, digits
// and underscores.
struct RefusedCase
{
    const char* name;
    std::string block;
};

// gtest finds this through argument-dependent lookup and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string randomBytes(size_t count)
{
    // The fixed seed, with a generator whose output the C++ standard defines, gives the same bytes
    // on every run. A million of them hold about 3900 NULs (1000000 / 256), so they also break up
    // into many short texts.
    std::mt19937 generator(15);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Blocks the lenient reading takes (or applies in part), and random bytes.
std::vector<RefusedCase> refusedCases()
{
    const std::string good = "input";
    // Cases built by blockOf() keep its terminator unless they pass false, so its absence is not
    // what gets them refused. 4294967296 is 2^32 and would wrap to 0 in 32 bits; 1e39 lies above
    // the largest float, about 3.4e38.
    return {
        {"RandomMegabyte", randomBytes(1000000)},
        {"RandomMegabyteAfterTheProgramPair", blockOf({kProgram, "1"}, false) + randomBytes(1000000)},
        {"Empty", ""},
        {"NoProgramPair", blockOf({kBegin, good, "5", kEnd})},
        {"ProgramPairAfterAStateSection", blockOf({kStateBegin, kStateEnd, kProgram, "1", kBegin, kEnd})},
        {"NoParametersSection", blockOf({kProgram, "1"})},
        {"NoParametersEnd", blockOf({kProgram, "1", kBegin, good, "5"})},
        {"KeyWithoutValue", blockOf({kProgram, "1", kBegin, good})},
        {"StateSectionNotClosed", blockOf({kProgram, "1", kStateBegin, "key", "value"})},
        {"PairOutsideAnySection", blockOf({kProgram, "1", "stray", "1", kBegin, kEnd})},
        {"PairAfterTheParameters", blockOf({kProgram, "1", kBegin, kEnd, "after", "1"})},
        {"OverlongKeyOutsideAnySection", blockOf({kProgram, "1", std::string(300, 'k'), "1", kBegin, kEnd})},
        {"SecondParametersSection", blockOf({kProgram, "1", kBegin, kEnd, kBegin, kEnd})},
        {"NoTerminator", blockOf({kProgram, "1", kBegin, good, "5", kEnd}, false)},
        {"NegativeProgram", blockOf({kProgram, "-1", kBegin, kEnd})},
        {"SignedProgram", blockOf({kProgram, "+1", kBegin, kEnd})},
        {"ProgramWithSpace", blockOf({kProgram, " 1", kBegin, kEnd})},
        {"ProgramWithoutDigits", blockOf({kProgram, "x", kBegin, kEnd})},
        {"EmptyProgram", blockOf({kProgram, "", kBegin, kEnd})},
        {"ProgramBeyond32Bits", blockOf({kProgram, "4294967296", kBegin, kEnd})},
        {"ValueThatIsNoNumber", blockOf({kProgram, "1", kBegin, "mix", "abc", kEnd})},
        {"ValueWithTrailingText", blockOf({kProgram, "1", kBegin, "mix", "5x", kEnd})},
        {"ValueWithSpace", blockOf({kProgram, "1", kBegin, "mix", " 5", kEnd})},
        {"EmptyValue", blockOf({kProgram, "1", kBegin, "mix", "", kEnd})},
        {"NotANumber", blockOf({kProgram, "1", kBegin, "mix", "nan", kEnd})},
        {"BeyondTheFloatRange", blockOf({kProgram, "1", kBegin, "mix", "1e39", kEnd})},
        {"ExponentWithoutDigits", blockOf({kProgram, "1", kBegin, "mix", "1e", kEnd})},
        // A good value first, a bad one later: the good one is not applied either.
        {"BadValueAfterGoodOnes", blockOf({kProgram, "1", kBegin, "input", "5", "mix", "abc", kEnd})},
    };
}

class StateRefused : public testing::TestWithParam<RefusedCase>
{
};

// The same checks hold for all cases, including those whose beginning is well formed, so nothing
// may reach the receiver, the program or the report before the whole block has been accepted.
TEST_P(StateRefused, ChangesNothing)
{
    const Reading reading = readWellFormed(GetParam().block);
    EXPECT_EQ(reading.result.kind, StateResult::kInternalError);
    EXPECT_EQ(reading.program, kProgramBefore);
    // Comparing values alone would miss a program that was loaded and then undone; the receiver's
    // list of loads would not.
    EXPECT_TRUE(reading.receiver.fLoadedPrograms.empty());
    EXPECT_FALSE(reading.report.programSeen);
    // Built by the same calls as the reading's own receiver, so untouched values match exactly and
    // need no tolerance.
    const ClampingReceiver before = receiverBefore();
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        EXPECT_EQ(reading.receiver.fValues[i], before.fValues[i]) << kParamSpecs[i].symbol;
        EXPECT_FALSE(reading.report.valueSeen[i]) << kParamSpecs[i].symbol;
    }
}

// The lambda names each test after its case, as in NotOurs/StateRefused.ChangesNothing/Empty,
// where gtest would otherwise use an index that shifts when cases are added.
INSTANTIATE_TEST_SUITE_P(NotOurs, StateRefused, testing::ValuesIn(refusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
} // namespace quorvel
