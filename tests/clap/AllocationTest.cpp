// The CLAP process call allocates nothing and takes no lock: counted on the thread that runs
// process() while it does, with parameter events in, meters going out, and blocks of
// changing length. The loaded module's calls are counted too.
#include "tests/clap/ClapTestHost.hpp"
#include "tests/support/AudioThreadWatch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::claptest {
namespace {

TEST(ClapAudioPath, ProcessAllocatesNothingAndLocksNothing)
{
    TestHost host;
    PluginInstance instance(host);
    ASSERT_TRUE(instance.activate(48000.0, 1024));
    std::vector<float> left(1024, 0.0f), right(1024, 0.0f);
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {left.data(), right.data()};
    InputEvents events;
    OutputEvents output(1 << 16);

    const uint32_t sizes[] = {1024, 17, 256, 512, 1, 999};
    auto fill = [&](int round) {
        events.clear();
        events.addValue(static_cast<clap_id>(round % 10), 0, (round % 11) * 9.0);
        events.addValue(static_cast<clap_id>((round + 5) % 10), 100, (round % 7) * 15.0 - 20.0);
        events.addGesture(2, round % 2 == 0);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (round % 3) * 0.4f * ((i % 50) < 25 ? 1.0f : -1.0f);
    };
    // The host's lists reach their capacity here, so only the plug-in can allocate below.
    events.addValue(0, 0, 0.0);
    events.addValue(0, 0, 0.0);
    events.addGesture(0, true);
    for (int round = 0; round < 20; ++round)
    {
        fill(round);
        ASSERT_EQ(instance.process(ins, outs, sizes[round % 6], &events, &output), CLAP_PROCESS_CONTINUE);
    }
    ASSERT_FALSE(output.recorded().empty());

    int allocations = 0;
    int locks = 0;
    for (int round = 0; round < 500; ++round)
    {
        fill(round);
        output.clear();
        test::AudioThreadWatch watch;
        const clap_process_status status = instance.process(ins, outs, sizes[round % 6], &events, &output);
        const test::AudioThreadActivity seen = watch.stop();
        allocations += seen.allocations;
        locks += seen.locks;
        ASSERT_EQ(status, CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    // Some meters moved and were reported in the blocks counted.
    EXPECT_FALSE(output.recorded().empty());

    // The counter sees the module's own allocations and locks: creating an instance does both.
    test::AudioThreadWatch watch;
    PluginInstance other(host);
    const test::AudioThreadActivity seen = watch.stop();
    EXPECT_TRUE(other.initialised());
    EXPECT_GT(seen.allocations, 0);
    EXPECT_GT(seen.locks, 0);
}

} // namespace
} // namespace quorvel::claptest
