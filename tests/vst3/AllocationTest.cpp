// The audio path allocates nothing and takes no lock: counted on the thread that runs
// process() while it does (the loaded module's calls included), with parameter changes, a
// program change and the meters reported back.
#include "tests/support/AudioThreadWatch.hpp"
#include "tests/vst3/PluginFixture.hpp"

namespace quorvel::vst3test {
namespace {

using AudioPath = PluginFixture;

TEST_F(AudioPath, AllocatesNothingWhileProcessing)
{
    setupProcessing(48000.0, 256);
    activate();
    ParameterChanges input, output;
    StereoBlock block(256, 0.5f);

    auto fill = [&](int round) {
        input.clear();
        output.clear();
        input.add(3 + round % 10, 0, (round % 11) / 10.0);
        input.add(3 + (round + 5) % 10, 100, (round % 7) / 6.0);
        input.add(2, 0, (round % 5) / 4.0);
    };
    // The host objects reach their capacity here, so only the plug-in can allocate below.
    for (int round = 0; round < 20; ++round)
    {
        fill(round);
        ASSERT_EQ(process(block, &input, &output), V3_OK);
    }
    ASSERT_GT(output.queueCount(), 0u);

    int allocations = 0;
    int locks = 0;
    for (int round = 0; round < 200; ++round)
    {
        fill(round);
        test::AudioThreadWatch watch;
        const v3_result result = process(block, &input, &output);
        const test::AudioThreadActivity seen = watch.stop();
        allocations += seen.allocations;
        locks += seen.locks;
        ASSERT_EQ(result, V3_OK);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);

    // The counter sees the module's own allocations and locks: creating a component does both.
    test::AudioThreadWatch watch;
    v3_component** other = loadedModule().create<v3_component>(kAudioModuleClass, v3_component_iid);
    const test::AudioThreadActivity seen = watch.stop();
    ASSERT_NE(other, nullptr);
    EXPECT_GT(seen.allocations, 0);
    EXPECT_GT(seen.locks, 0);
    release(other);
}

} // namespace
} // namespace quorvel::vst3test
