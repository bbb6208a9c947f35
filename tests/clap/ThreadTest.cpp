// CLAP's thread rules: the plug-in asks the host's thread-check, every call it makes into
// the host comes on the thread CLAP names for it, and a main-thread call that arrives on
// another thread is refused rather than raced.
#include "tests/clap/ClapTestHost.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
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

// A host that activates and deactivates on its main thread while its audio thread goes on
// processing (which CLAP forbids, and some hosts do). Every block's samples are finite, blocks
// still sound, the kit never sees its processor run while inactive, and (under
// ThreadSanitizer) no field is shared without synchronisation.
TEST(ClapThreads, ActivatingAndDeactivatingWhileBlocksRunIsSafe)
{
    TestHost host;
    PluginInstance instance(host);
    const clap_plugin_t* plugin = instance.plugin();
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 128));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> sounding{0};
    std::atomic<int> notFinite{0};

    testing::internal::CaptureStderr();
    std::thread audio([&] {
        std::vector<float> left(128), right(128), outLeft(128), outRight(128);
        const float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {outLeft.data(), outRight.data()};
        InputEvents events;
        OutputEvents output;
        for (int block = 0; !stop.load() || block < 200; ++block)
        {
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = (block % 3 == 0 ? 0.9f : 0.2f) * (i % 2 == 0 ? 1.0f : -1.0f);
                right[i] = -left[i];
            }
            events.clear();
            events.addValue(static_cast<clap_id>(block % 9), 0, (block % 29) * 3.0);
            output.clear();
            const clap_process_status status = instance.process(ins, outs, 128, &events, &output);
            if (status == CLAP_PROCESS_ERROR)
                continue;   // between a deactivation and the next activation
            bool sound = false;
            for (size_t i = 0; i < outLeft.size(); ++i)
            {
                if (!std::isfinite(outLeft[i]) || !std::isfinite(outRight[i]))
                    ++notFinite;
                sound = sound || outLeft[i] != 0.0f;
            }
            sounding += sound;
            ++blocks;
            if (block % 50 == 49)
                plugin->reset(plugin);   // an audio-thread call, met by the deactivations too
        }
    });

    // The rounds start once blocks run, and go on until many blocks have met them (bounded,
    // however slowly the audio thread runs).
    while (blocks.load() < 10)
        std::this_thread::yield();
    const int blocksBefore = blocks.load();
    const double rates[] = {44100.0, 96000.0, 8000.0, 192000.0, 48000.0};
    int refused = 0;
    for (int round = 0; round < 20000 && (round < 500 || blocks.load() - blocksBefore < 2000); ++round)
    {
        plugin->deactivate(plugin);
        if (round % 3 == 0)
            std::this_thread::yield();
        refused += !plugin->activate(plugin, rates[round % 5], 1, 128);
        // Let a block or two sound, so that the next deactivation meets one under way.
        const int target = sounding.load() + 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (sounding.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    const std::string log = testing::internal::GetCapturedStderr();
    plugin->deactivate(plugin);

    EXPECT_EQ(refused, 0) << "waiting for a block is always possible here";
    EXPECT_EQ(notFinite.load(), 0);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(sounding.load(), 0);
    EXPECT_EQ(log.find("assertion"), std::string::npos) << log.substr(0, 400);
    EXPECT_TRUE(host.threadViolations().empty()) << host.threadViolations().front();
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
