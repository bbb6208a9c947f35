// Hosts call the controller from several threads while audio runs, and save and restore the
// state on a background thread during processing. Run under ThreadSanitizer, this finds
// any field the threads share without synchronisation.
#include "tests/vst3/PluginFixture.hpp"

#include <atomic>
#include <cmath>
#include <thread>

namespace quorvel::vst3test {
namespace {

using Threads = PluginFixture;

TEST_F(Threads, ParametersFromThreeThreadsAndStateOnAnotherWhileAudioRuns)
{
    setupProcessing(48000.0, 256);
    activate();
    std::atomic<bool> stop{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([this, t, &stop] {
            auto* methods = v3_cpp_obj(fController);
            uint32_t step = static_cast<uint32_t>(t);
            while (!stop.load())
            {
                const uint32_t id = 2 + step % 15;  // the program, the controls and the meters
                const double value = (step % 101) / 100.0;
                methods->set_parameter_normalised(fController, id, value);
                const double back = methods->get_parameter_normalised(fController, id);
                EXPECT_TRUE(back >= 0.0 && back <= 1.0);
                v3_str_128 text{};
                methods->get_parameter_string_for_value(fController, id, back, text);
                ++step;
            }
        });

    threads.emplace_back([this, &stop] {
        while (!stop.load())
        {
            const std::vector<uint8_t> saved = saveComponentState();
            EXPECT_EQ(loadComponentState(saved, 7), V3_OK);
            EXPECT_EQ(loadControllerState(saved), V3_OK);
        }
    });

    ParameterChanges input, output;
    for (int block = 0; block < 3000; ++block)
    {
        input.clear();
        output.clear();
        input.add(3 + block % 10, 0, (block % 37) / 36.0);
        if (block % 100 == 0)
            input.add(2, 0, (block / 100 % 5) / 4.0);
        StereoBlock audio(256, block % 2 == 0 ? 0.5f : 0.0f);
        ASSERT_EQ(process(audio, &input, &output), V3_OK);
        for (float sample : audio.outLeft)
            ASSERT_TRUE(std::isfinite(sample));
    }
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace
} // namespace quorvel::vst3test
