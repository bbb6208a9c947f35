// The audio component as hosts and validators drive it: buses, arrangements, sample sizes,
// latency and tail, activation, and the odd blocks hosts send.
#include "tests/vst3/PluginFixture.hpp"

#include <cmath>
#include <thread>

namespace quorvel::vst3test {
namespace {

using AudioComponent = PluginFixture;

TEST_F(AudioComponent, HasOneStereoBusEachWayAndNoEventBuses)
{
    auto* methods = v3_cpp_obj(fComponent);
    EXPECT_EQ(methods->get_bus_count(fComponent, V3_AUDIO, V3_INPUT), 1);
    EXPECT_EQ(methods->get_bus_count(fComponent, V3_AUDIO, V3_OUTPUT), 1);
    EXPECT_EQ(methods->get_bus_count(fComponent, V3_EVENT, V3_INPUT), 0);
    EXPECT_EQ(methods->get_bus_count(fComponent, V3_EVENT, V3_OUTPUT), 0);

    const char* names[2] = {"Audio Input", "Audio Output"};
    for (int32_t direction : {V3_INPUT, V3_OUTPUT})
    {
        v3_bus_info info{};
        ASSERT_EQ(methods->get_bus_info(fComponent, V3_AUDIO, direction, 0, &info), V3_OK);
        EXPECT_EQ(fromUtf16(info.bus_name), names[direction]);
        EXPECT_EQ(info.channel_count, 2);
        EXPECT_EQ(info.bus_type, V3_MAIN);
        // Masked, so other flags may be set without failing the test.
        EXPECT_EQ(info.flags & V3_DEFAULT_ACTIVE, static_cast<uint32_t>(V3_DEFAULT_ACTIVE));
        v3_speaker_arrangement arrangement = 0;
        ASSERT_EQ(v3_cpp_obj(fProcessor)->get_bus_arrangement(fProcessor, direction, 0, &arrangement), V3_OK);
        EXPECT_EQ(arrangement, kStereo);
        // Index 1 is one past the single audio bus, and index 0 is already too high for events,
        // which have no bus at all.
        EXPECT_NE(methods->get_bus_info(fComponent, V3_AUDIO, direction, 1, &info), V3_OK);
        EXPECT_NE(methods->get_bus_info(fComponent, V3_EVENT, direction, 0, &info), V3_OK);
    }
}

// All cases run on the same component, so a refused arrangement that stuck would also show in the
// output arrangement read after it.
TEST_F(AudioComponent, AcceptsStereoOnlyAndStaysStereoAfterARefusal)
{
    struct Arrangement
    {
        const char* what;
        std::vector<v3_speaker_arrangement> inputs, outputs;
        bool accepted;
    };
    const v3_speaker_arrangement mono = V3_SPEAKER_M;
    // Six speaker bits, one for each channel of 5.1.
    const v3_speaker_arrangement surround = 0x3F;
    const Arrangement cases[] = {
        {"stereo", {kStereo}, {kStereo}, true},
        {"mono in", {mono}, {kStereo}, false},
        {"mono out", {kStereo}, {mono}, false},
        {"5.1", {surround}, {surround}, false},
        {"two inputs", {kStereo, kStereo}, {kStereo}, false},
        {"no buses", {}, {}, false},
        {"empty arrangement", {0}, {0}, false},
    };
    for (const Arrangement& c : cases)
    {
        // Copied because the call takes pointers to mutable arrangements while the cases are
        // const. For "no buses" both counts are 0 and data() may be null.
        auto inputs = c.inputs;
        auto outputs = c.outputs;
        const v3_result result = v3_cpp_obj(fProcessor)->set_bus_arrangements(
            fProcessor, inputs.data(), static_cast<int32_t>(inputs.size()), outputs.data(),
            static_cast<int32_t>(outputs.size()));
        EXPECT_EQ(result == V3_OK, c.accepted) << c.what;
        // Starts at 0, so a read that leaves it unwritten fails the comparison as well.
        v3_speaker_arrangement arrangement = 0;
        v3_cpp_obj(fProcessor)->get_bus_arrangement(fProcessor, V3_OUTPUT, 0, &arrangement);
        EXPECT_EQ(arrangement, kStereo) << c.what;
    }
}

TEST_F(AudioComponent, Processes32BitOnlyWithNoLatencyAndNoTail)
{
    auto* methods = v3_cpp_obj(fProcessor);
    EXPECT_EQ(methods->can_process_sample_size(fProcessor, V3_SAMPLE_32), V3_OK);
    EXPECT_NE(methods->can_process_sample_size(fProcessor, V3_SAMPLE_64), V3_OK);
    // A host may skip the size query above, so the setup itself must refuse 64-bit samples too.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_64, 512, 48000.0};
    EXPECT_NE(methods->setup_processing(fProcessor, &setup), V3_OK);
    EXPECT_EQ(methods->get_latency_samples(fProcessor), 0u);
    EXPECT_EQ(methods->get_tail_samples(fProcessor), 0u);

    // The query hands out a reference of its own, which is released below. A requirement of 0
    // means the plug-in asks for no transport or tempo data.
    auto** context = queryInterface<v3_process_context_requirements>(fComponent, v3_process_context_requirements_iid);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(v3_cpp_obj(context)->get_process_context_requirements(context), 0u);
    release(context);
}

TEST_F(AudioComponent, SwitchingToTheStateItHasIsNoError)
{
    setupProcessing();
    auto* methods = v3_cpp_obj(fComponent);
    // The first false, the second true and the last false repeat the state the component is
    // already in; all must return V3_OK.
    EXPECT_EQ(methods->set_active(fComponent, false), V3_OK);
    EXPECT_EQ(methods->set_active(fComponent, true), V3_OK);
    EXPECT_EQ(methods->set_active(fComponent, true), V3_OK);
    EXPECT_EQ(methods->set_active(fComponent, false), V3_OK);
    EXPECT_EQ(methods->set_active(fComponent, false), V3_OK);
    // Terminate and initialise again, then process.
    EXPECT_EQ(v3_cpp_obj_terminate(fComponent), V3_OK);
    // Initialising again must work without a host context, and the setup that follows uses another
    // rate and block size than before.
    EXPECT_EQ(v3_cpp_obj_initialize(fComponent, nullptr), V3_OK);
    setupProcessing(44100.0, 256);
    activate();
    StereoBlock block(256, 0.25f);
    EXPECT_EQ(process(block, nullptr, nullptr), V3_OK);
    // Looks at the last frame, so the block must have been processed to its end.
    EXPECT_GT(std::fabs(block.outLeft[255]), 0.0f);
}

// A flush: a block that only carries parameter changes. No buffer may be touched, and the
// change must still reach the processor (here seen in the saved state).
TEST_F(AudioComponent, AppliesParameterChangesInBlocksThatCarryNoAudio)
{
    setupProcessing();
    activate();
    struct Flush
    {
        const char* what;
        int32_t frames;
        int32_t inputBuses, outputBuses;
        int32_t channels;
        bool nullBuffers;
    };
    const Flush cases[] = {
        {"zero frames", 0, 1, 1, 2, false},
        {"zero frames and null buffers", 0, 1, 1, 2, true},
        {"no buses", 64, 0, 0, 2, false},
        {"zero channels", 64, 1, 1, 0, false},
        {"null channel buffers", 64, 1, 1, 2, true},
    };
    // Grows by 0.1 per case, from 0.1 to 0.5. A case that lost its change would still hold the
    // previous value and fail, which a repeated value would hide.
    double output = 0.0;
    for (const Flush& c : cases)
    {
        SCOPED_TRACE(c.what);
        StereoBlock block(64, 0.5f);
        // 7.0 is a marker far outside the range of processed audio, so a write to the buffer shows
        // up below.
        std::fill(block.outLeft.begin(), block.outLeft.end(), 7.0f);
        std::fill(block.outRight.begin(), block.outRight.end(), 7.0f);
        // Both buses get the case's channel count, so neither side carries audio. An output with
        // channels but no input is a different case: it must be silenced, not left alone.
        block.inputBus.num_channels = block.outputBus.num_channels = c.channels;
        if (c.nullBuffers)
            block.inputBus.channel_buffers_32 = block.outputBus.channel_buffers_32 = nullptr;

        ParameterChanges changes;
        output += 0.1;
        changes.add(11, 0, output);  // "output"
        // Filled in by hand, since the cases need bus counts, frame counts and pointers that
        // contradict each other. Fields not set here stay zero or null, the output parameter
        // changes among them.
        v3_process_data data{};
        data.symbolic_sample_size = V3_SAMPLE_32;
        data.nframes = c.frames;
        data.num_input_buses = c.inputBuses;
        data.num_output_buses = c.outputBuses;
        // A host without buses passes a null array along with the count of 0, and the component
        // must not follow it.
        data.inputs = c.inputBuses > 0 ? &block.inputBus : nullptr;
        data.outputs = c.outputBuses > 0 ? &block.outputBus : nullptr;
        data.input_params = changes.host();
        ASSERT_EQ(v3_cpp_obj(fProcessor)->process(fProcessor, &data), V3_OK);

        for (float sample : block.outLeft)
            ASSERT_EQ(sample, 7.0f);
        // The controller reads the component's state as a host would, and holds the value.
        ASSERT_EQ(loadControllerState(saveComponentState()), V3_OK);
        // Near and not equal, as the value has been through the saved state and back.
        EXPECT_NEAR(controllerValue(11), output, 1e-6);
    }
}

TEST_F(AudioComponent, HandlesBlocksBeforeSetupAndLongerThanAnnounced)
{
    // No setup, no activation: the component prepares itself.
    StereoBlock early(300, 0.5f);
    // Processing comes before setupProcessing and activate here, the reverse of the usual order,
    // and must still give sound up to the last frame.
    EXPECT_EQ(process(early, nullptr, nullptr), V3_OK);
    EXPECT_GT(std::fabs(early.outLeft[299]), 0.0f);

    setupProcessing(48000.0, 64);
    activate();
    // Sizes on both sides of the announced 64, then far beyond it. 20000 is 312 times 64 with 32
    // frames left over, so the check of the last sample also covers a remainder.
    for (int32_t frames : {1, 2, 63, 64, 65, 4096, 20000})
    {
        StereoBlock block(frames, 0.5f);
        ASSERT_EQ(process(block, nullptr, nullptr), V3_OK) << frames;
        // Beyond being finite, the output must stay within full scale for the constant input of
        // 0.5.
        for (float sample : block.outRight)
            ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 1.0f) << frames;
        EXPECT_GT(std::fabs(block.outRight.back()), 0.0f) << frames;
    }
}

TEST_F(AudioComponent, ProcessesInPlaceWhenTheHostHandsTheSameBuffers)
{
    setupProcessing();
    activate();
    StereoBlock separate(256, 0.3f);
    ASSERT_EQ(process(separate, nullptr, nullptr), V3_OK);

    // A second component processes the same input in place.
    TearDown();
    // Running the fixture's steps by hand gives a fresh component, so the second run does not
    // start from what the first block left behind. The framework's own TearDown then ends this
    // second one.
    SetUp();
    setupProcessing();
    activate();
    StereoBlock inPlace(256, 0.3f);
    // Both output channels now point at the input storage, so the result lands in inLeft and
    // inRight and outLeft stays unused.
    inPlace.outputs[0] = inPlace.inputs[0];
    inPlace.outputs[1] = inPlace.inputs[1];
    ASSERT_EQ(process(inPlace, nullptr, nullptr), V3_OK);
    // Exact equality: the same input from the same starting state must give the same samples,
    // whether or not input is overwritten on the way.
    EXPECT_EQ(inPlace.inLeft, separate.outLeft);
    EXPECT_EQ(inPlace.inRight, separate.outRight);
}

TEST_F(AudioComponent, ActivatesBusesAndKeepsProcessingAcrossSuspendAndResume)
{
    auto* methods = v3_cpp_obj(fComponent);
    // The input is switched off and on again before processing starts; left off, it would silence
    // the blocks below.
    EXPECT_EQ(methods->activate_bus(fComponent, V3_AUDIO, V3_INPUT, 0, false), V3_OK);
    EXPECT_EQ(methods->activate_bus(fComponent, V3_AUDIO, V3_INPUT, 0, true), V3_OK);
    EXPECT_EQ(methods->activate_bus(fComponent, V3_AUDIO, V3_OUTPUT, 0, true), V3_OK);
    EXPECT_NE(methods->activate_bus(fComponent, V3_EVENT, V3_INPUT, 0, true), V3_OK);
    EXPECT_NE(methods->activate_bus(fComponent, V3_AUDIO, V3_OUTPUT, 1, true), V3_OK);

    setupProcessing();
    activate();
    for (int round = 0; round < 3; ++round)
    {
        StereoBlock block(128, 0.25f);
        ASSERT_EQ(process(block, nullptr, nullptr), V3_OK);
        EXPECT_GT(std::fabs(block.outLeft.back()), 0.0f);
        // Processing is paused and resumed without set_active in between, and the next round must
        // sound again.
        ASSERT_EQ(v3_cpp_obj(fProcessor)->set_processing(fProcessor, false), V3_OK);
        ASSERT_EQ(v3_cpp_obj(fProcessor)->set_processing(fProcessor, true), V3_OK);
    }
}

TEST_F(AudioComponent, SilencesTheOutputWhenTheHostGivesNoInput)
{
    setupProcessing();
    activate();
    StereoBlock block(64, 0.5f);
    std::fill(block.outLeft.begin(), block.outLeft.end(), 7.0f);
    // The input has no channels while the output keeps its own, so the 7.0 markers must be
    // overwritten with zeros.
    block.inputBus.num_channels = 0;
    ASSERT_EQ(process(block, nullptr, nullptr), V3_OK);
    for (float sample : block.outLeft)
        ASSERT_EQ(sample, 0.0f);
    // One bit per channel: 0x3 marks left and right as silent.
    EXPECT_EQ(block.outputBus.channel_silence_bitset, 0x3u);

    // The same for an input bus the host switched off, whatever its buffers hold.
    ASSERT_EQ(v3_cpp_obj(fComponent)->activate_bus(fComponent, V3_AUDIO, V3_INPUT, 0, false), V3_OK);
    // This input does hold 0.5, so the zeros must come from the bus being off and not from missing
    // buffers.
    StereoBlock switchedOff(64, 0.5f);
    ASSERT_EQ(process(switchedOff, nullptr, nullptr), V3_OK);
    for (float sample : switchedOff.outRight)
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(AudioComponent, ProcessesOnAThreadOtherThanTheOneThatSetItUp)
{
    setupProcessing(96000.0, 1024);
    activate();
    std::vector<float> last;
    // Setup and activation ran on the test's thread; every process call happens on this one.
    std::thread audio([&] {
        for (int i = 0; i < 20; ++i)
        {
            StereoBlock block(1024, 0.25f);
            EXPECT_EQ(process(block, nullptr, nullptr), V3_OK);
            last = block.outLeft;
        }
    });
    // After the join the thread no longer writes to last, so it can be read without a lock.
    audio.join();
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_EQ(last.size(), 1024u);
    EXPECT_GT(std::fabs(last.back()), 0.0f);
}

} // namespace
} // namespace quorvel::vst3test
