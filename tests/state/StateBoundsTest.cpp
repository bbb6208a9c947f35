// A host stream that never ends (a damaged or hostile project) must not keep the reader, and
// so the host's main thread, busy for ever: the reader stops at its bound, fails, and leaves
// the instance as it was.
#include "state/StateBlock.hpp"

#include "tests/state/StateTestDoubles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using test::blockOf;
using test::ClampingReceiver;
using test::EndlessStream;
using test::MemoryStream;

constexpr uint32_t kProgramBefore = 2;

ClampingReceiver receiverBefore()
{
    ClampingReceiver receiver;
    receiver.setParameterValue(kParamInput, -3.0f);
    return receiver;
}

void expectNothingChanged(const ClampingReceiver& receiver, uint32_t program, const StateReadReport& report)
{
    const ClampingReceiver before = receiverBefore();
    EXPECT_EQ(program, kProgramBefore);
    EXPECT_TRUE(receiver.fLoadedPrograms.empty());
    EXPECT_FALSE(report.programSeen);
    for (uint32_t i = 0; i < kControlCount; ++i)
    {
        EXPECT_EQ(receiver.fValues[i], before.fValues[i]) << kParamSpecs[i].symbol;
        EXPECT_FALSE(report.valueSeen[i]) << kParamSpecs[i].symbol;
        EXPECT_EQ(report.valueHeld[i], before.fValues[i]) << kParamSpecs[i].symbol;
    }
}

TEST(StateBounds, EndlessStreamsFailAtTheBoundAndChangeNothing)
{
    for (const StateReading reading : {StateReading::kLenient, StateReading::kWellFormedOnly})
        for (const test::EndlessKind& c : test::endlessKinds())
        {
            SCOPED_TRACE(std::string(c.name) + (reading == StateReading::kLenient ? " lenient" : " well formed"));
            EndlessStream stream(c.pattern, c.opening);
            ClampingReceiver receiver = receiverBefore();
            uint32_t program = kProgramBefore;
            StateReadReport report;
            testing::internal::CaptureStderr();
            const StateResult result = readStateBlock(stream, receiver, program, &report, reading);
            testing::internal::GetCapturedStderr();

            EXPECT_EQ(result.kind, StateResult::kInternalError);
            EXPECT_LE(stream.delivered(), kLongestStateBlock);
            if (reading == StateReading::kLenient)
            {
                EXPECT_EQ(stream.delivered(), kLongestStateBlock) << "the lenient reading reads up to its bound";
            }
            expectNothingChanged(receiver, program, report);
        }
}

// A block (of a later version, say, with a long state value) whose terminator is the bound's
// last byte is read; one byte longer and it is refused.
TEST(StateBounds, TheLongestBlockIsReadAndOneByteMoreIsRefused)
{
    const std::string head = blockOf({"__dpf_program__", "3", "__dpf_state_begin__", "key"}, false);
    const std::string tail = blockOf({"__dpf_state_end__", "__dpf_parameters_begin__", "input", "5",
                                      "__dpf_parameters_end__"});
    // The tail ends with the terminator and the final NUL.
    const size_t padding = kLongestStateBlock - head.size() - (tail.size() - 1) - 1;
    for (const size_t extra : {size_t{0}, size_t{1}})
    {
        SCOPED_TRACE(extra);
        const std::string block = head + std::string(padding + extra, 'v') + '\0' + tail;
        ASSERT_EQ(block.find('\xFE') + 1, kLongestStateBlock + extra);
        for (const StateReading reading : {StateReading::kLenient, StateReading::kWellFormedOnly})
        {
            MemoryStream stream({}, block);
            ClampingReceiver receiver = receiverBefore();
            uint32_t program = kProgramBefore;
            StateReadReport report;
            testing::internal::CaptureStderr();
            const StateResult result = readStateBlock(stream, receiver, program, &report, reading);
            testing::internal::GetCapturedStderr();
            if (extra == 0)
            {
                ASSERT_TRUE(result.ok());
                EXPECT_EQ(program, 3u);
                EXPECT_EQ(receiver.fValues[kParamInput], 5.0f);
            }
            else
            {
                EXPECT_EQ(result.kind, StateResult::kInternalError);
                expectNothingChanged(receiver, program, report);
            }
        }
    }
}

} // namespace
} // namespace quorvel
