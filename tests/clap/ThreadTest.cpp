// CLAP's thread rules: the plug-in asks the host's thread-check, every call it makes into
// the host comes on the thread CLAP names for it, and a main-thread call that arrives on
// another thread is refused rather than raced.
#include "tests/clap/ClapTestHost.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorvel::claptest {
namespace {

// Runs the function on a fresh thread and joins before returning, so the caller is blocked
// meanwhile and reads the result without a race. The result type must be default-constructible,
// which rules out void.
template <class Function>
auto onOtherThread(Function function)
{
    decltype(function()) result{};
    std::thread thread([&] { result = function(); });
    thread.join();
    return result;
}

TEST(ClapThreads, ASessionWithAnAudioThreadKeepsEveryRule)
{
    TestHost host;
    {
        // The inner scope destroys the instance before the host is asked for violations, so calls
        // made during teardown count too.
        PluginInstance instance(host);
        ASSERT_TRUE(instance.activate(48000.0, 256));
        EXPECT_GT(host.threadQueries.load(), 0);

        std::thread audio([&] {
            std::vector<float> left(256, 0.25f), right(256, -0.25f);
            // Input and output share buffers, so each block processes the previous block's output
            // in place.
            const float* ins[2] = {left.data(), right.data()};
            float* outs[2] = {left.data(), right.data()};
            for (int block = 0; block < 50; ++block)
            {
                InputEvents events;
                // Ids cycle through 0 to 9, five times over the 50 blocks: block 23 sends the
                // value 23 to id 3.
                events.addValue(static_cast<clap_id>(block % 10), 0, block);
                OutputEvents output;
                EXPECT_EQ(instance.process(ins, outs, 256, &events, &output), CLAP_PROCESS_CONTINUE);
            }
        });
        audio.join();
        const std::vector<uint8_t> block = instance.save();
        EXPECT_TRUE(instance.load(block));
        instance.deactivate();
        // CLAP allows a main-thread flush only while the plug-in is inactive, hence after
        // deactivate.
        InputEvents events;
        events.addValue(1, 0, 70.0);
        instance.flush(&events, nullptr);
    }
    // front() is evaluated only when the expectation fails, so never on an empty list.
    EXPECT_TRUE(host.threadViolations().empty()) << host.threadViolations().front();
    EXPECT_EQ(host.callCount("params.rescan"), 1);
}

TEST(ClapThreads, MainThreadCallsFromAnotherThreadAreRefused)
{
    TestHost host;
    PluginInstance instance(host);
    const clap_plugin_t* plugin = instance.plugin();
    EXPECT_FALSE(onOtherThread([&] { return plugin->activate(plugin, 48000.0, 1, 512); }));
    EXPECT_FALSE(onOtherThread([&] {
        MemoryOutput output;
        return instance.state()->save(plugin, output.stream());
    }));
    EXPECT_FALSE(onOtherThread([&] { return instance.gui()->create(plugin, CLAP_WINDOW_API_X11, false); }));
    // On the main thread the same calls go through.
    EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    plugin->deactivate(plugin);
    EXPECT_FALSE(instance.save().empty());
    // The refused calls must not have reached the host from the wrong thread either.
    EXPECT_TRUE(host.threadViolations().empty());
}

TEST(ClapThreads, AHostWithoutThreadCheckIsTakenAtItsWord)
{
    TestHost host;
    host.offerThreadCheck = false;
    PluginInstance instance(host);
    ASSERT_TRUE(instance.initialised());
    EXPECT_TRUE(onOtherThread([&] { return instance.plugin()->activate(instance.plugin(), 48000.0, 1, 512); }));
    instance.plugin()->deactivate(instance.plugin());
    // Zero queries confirm that activate was accepted without any check to consult.
    EXPECT_EQ(host.threadQueries.load(), 0);
}

} // namespace
} // namespace quorvel::claptest
