/*
 * Checks the exact bytes writeStateBlock produces and the result it returns when a stream
 * misbehaves. Each test takes control values from a ClampingReceiver, writes them into a
 * MemoryStream and compares the collected bytes, the number of calls or the StateResult.
 * kFreshBlock is the expected output for default values, so a changed default or layout shows up
 * against it. The round trip also hands the bytes to readStateBlock, to show that the text form
 * loses nothing.
 */
#include "state/StateBlock.hpp"

#include "tests/state/StateTestDoubles.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

using test::ClampingReceiver;
using test::MemoryStream;
using test::StreamOptions;

// The block of a fresh instance, string by string as saved projects hold it.
const std::string kFreshBlock = std::string("__dpf_program__\0" "0\0"
                                            "__dpf_parameters_begin__\0"
                                            "input\0" "0\0"
                                            "improve\0" "45\0"
                                            "low\0" "35\0"
                                            "punch\0" "25\0"
                                            "clean\0" "35\0"
                                            "definition\0" "0\0"
                                            "character\0" "15\0"
                                            "mix\0" "100\0"
                                            "output\0" "0\0"
                                            "bypass\0" "0\0"
                                            "__dpf_parameters_end__\0"
                                            "\xFE",
                                            163)
                                + std::string(1, '\0');

TEST(StateWrite, FreshInstanceWritesTheKnown164Bytes)
{
    // Guards the hand-counted length of the literal: 163 bytes up to and including 0xFE, plus the
    // appended NUL. A wrong count would cut the block short or read past the literal.
    ASSERT_EQ(kFreshBlock.size(), 164u);
    // The last value ends at offset 139; the end marker's 22 characters and its NUL bring that to
    // 162, where 0xFE stands.
    ASSERT_EQ(kFreshBlock.compare(139, 23, std::string("__dpf_parameters_end__\0", 23)), 0);

    ClampingReceiver receiver;
    MemoryStream stream;
    ASSERT_TRUE(writeStateBlock(stream, 0, receiver).ok());
    EXPECT_EQ(stream.bytes(), kFreshBlock);
    EXPECT_EQ(stream.calls(), 1);
}

// Values are written with 12 significant digits of the float itself: 12.3f is stored as about
// 12.30000019073, hence 12.3000001907.
TEST(StateWrite, CarriesTheProgramNumberAndValueTexts)
{
    ClampingReceiver receiver;
    receiver.setParameterValue(kParamImprove, 12.3f);
    receiver.setParameterValue(kParamLow, 1e-7f);
    MemoryStream stream;
    // The largest uint32_t shows that the number is written unsigned; as a signed 32-bit value it
    // would appear as -1.
    ASSERT_TRUE(writeStateBlock(stream, 4294967295u, receiver).ok());
    const std::string& bytes = stream.bytes();
    EXPECT_EQ(bytes.compare(0, 27, std::string("__dpf_program__\0" "4294967295\0", 27)), 0);
    // Name and value are searched for as one piece, NULs included, so the value must directly
    // follow its own name: 8 + 14 = 22 bytes here, 4 + 18 = 22 for low.
    EXPECT_NE(bytes.find(std::string("improve\0" "12.3000001907\0", 22)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("low\0" "1.00000001169e-07\0", 22)), std::string::npos);
}

TEST(StateWrite, RoundTripRestoresEveryControlExactly)
{
    // Each value differs from its control's default, so a control left at its default after
    // reading would be noticed.
    const float awkward[kControlCount] = {-17.99f, 12.3f, 0.1f, 1e-7f, 99.999f,
                                          33.333333f, 2.5e-3f, 66.666667f, -23.999f, 0.4f};
    ClampingReceiver written;
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        written.setParameterValue(i, awkward[i]);
        // The receiver clamps, so a value outside its range would already change here and spoil
        // the comparison after reading.
        ASSERT_EQ(written.getParameterValue(i), awkward[i]) << "inside the range of " << i;
    }
    MemoryStream stream;
    ASSERT_TRUE(writeStateBlock(stream, 2, written).ok());

    MemoryStream source({}, stream.bytes());
    ClampingReceiver restored;
    uint32_t program = 0;
    StateReadReport report;
    ASSERT_TRUE(readStateBlock(source, restored, program, &report).ok());
    EXPECT_EQ(program, 2u);
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        EXPECT_EQ(restored.getParameterValue(i), awkward[i]) << kParamSpecs[i].symbol;
        EXPECT_EQ(report.valueHeld[i], awkward[i]) << kParamSpecs[i].symbol;
        EXPECT_TRUE(report.valueSeen[i]);
    }
}

// At 10 bytes a call, 164 bytes need 16 full calls and one of 4, so 17. Resuming at the wrong
// offset after a short write would change the bytes.
TEST(StateWrite, StreamTakingTenBytesACallGetsTheRemainderEachTime)
{
    ClampingReceiver receiver;
    StreamOptions options;
    options.maxBytesPerCall = 10;
    MemoryStream stream(options);
    ASSERT_TRUE(writeStateBlock(stream, 0, receiver).ok());
    EXPECT_EQ(stream.bytes(), kFreshBlock);
    EXPECT_EQ(stream.calls(), 17);
}

TEST(StateWrite, FailuresEndTheWriting)
{
    ClampingReceiver receiver;

    StreamOptions failing;
    failing.maxBytesPerCall = 10;
    // Calls count from 0: calls 0 to 2 take 30 bytes and the fourth fails. Exactly 4 calls means
    // no retry, and the stream's code 5 must reach the caller unchanged.
    failing.failingCall = 3;
    failing.failCode = 5;
    MemoryStream failingStream(failing);
    const StateResult failed = writeStateBlock(failingStream, 0, receiver);
    EXPECT_EQ(failed.kind, StateResult::kStreamError);
    EXPECT_EQ(failed.streamCode, 5);
    EXPECT_EQ(failingStream.calls(), 4);
    EXPECT_EQ(failingStream.bytes(), kFreshBlock.substr(0, 30));

    StreamOptions nothing;
    // Success with no bytes taken is no progress; a writer that simply asked again would never
    // finish.
    nothing.acceptsNothing = true;
    MemoryStream nothingStream(nothing);
    EXPECT_EQ(writeStateBlock(nothingStream, 0, receiver).kind, StateResult::kInternalError);
    EXPECT_EQ(nothingStream.calls(), 1);

    // Asked for 164 bytes, the stream claims 165 or -1. Adding either to the write position would
    // put it outside the block, so the first such answer must end the writing.
    for (const StreamOptions::Lie lie : {StreamOptions::Lie::kMoreThanAsked, StreamOptions::Lie::kNegative})
    {
        StreamOptions lying;
        lying.maxBytesPerCall = 10;
        lying.lie = lie;
        MemoryStream lyingStream(lying);
        EXPECT_EQ(writeStateBlock(lyingStream, 0, receiver).kind, StateResult::kInternalError);
        EXPECT_EQ(lyingStream.calls(), 1);
    }
}

} // namespace
} // namespace quorvel
