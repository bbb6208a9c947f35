// Hosts that break the VST3 rules get an error or a safe answer, never a crash: null
// identifiers, and setupProcessing or setActive from another thread while a block runs (run
// under ThreadSanitizer in the test job, which reports any race this leaves).
#include "tests/vst3/PluginFixture.hpp"

#include "travesty/message.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace quorvel::vst3test {
namespace {

TEST(HostMisuse, NullIdentifiersAreInvalidArguments)
{
    Module& module = loadedModule();
    ASSERT_TRUE(module.loaded()) << module.error();
    v3_plugin_factory** factory = module.factory();
    void* instance = reinterpret_cast<void*>(1);
    EXPECT_EQ(v3_cpp_obj(factory)->create_instance(factory, nullptr, v3_component_iid, &instance), V3_INVALID_ARG);
    EXPECT_EQ(instance, nullptr);
    instance = reinterpret_cast<void*>(1);
    EXPECT_EQ(v3_cpp_obj(factory)->create_instance(factory, kAudioModuleClass, nullptr, &instance), V3_INVALID_ARG);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(v3_cpp_obj(factory)->create_instance(factory, kControllerClass, nullptr, &instance), V3_INVALID_ARG);
    EXPECT_EQ(v3_cpp_obj(factory)->create_instance(factory, nullptr, nullptr, &instance), V3_INVALID_ARG);

    v3_component** component = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
    v3_edit_controller** controller = module.create<v3_edit_controller>(kControllerClass, v3_edit_controller_iid);
    ASSERT_NE(component, nullptr);
    ASSERT_NE(controller, nullptr);
    // Every interface of every object, asked for a null identifier.
    const v3_tuid* componentInterfaces[] = {&v3_component_iid, &v3_audio_processor_iid, &v3_connection_point_iid};
    const v3_tuid* controllerInterfaces[] = {&v3_edit_controller_iid, &v3_unit_information_iid,
                                             &v3_connection_point_iid};
    auto expectRefused = [](void** object) {
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(static_cast<v3_funknown*>(*object)->query_interface(object, nullptr, &found), V3_INVALID_ARG);
        EXPECT_EQ(found, nullptr);
    };
    expectRefused(reinterpret_cast<void**>(factory));
    for (const v3_tuid* iid : componentInterfaces)
    {
        void** object = reinterpret_cast<void**>(queryInterface<v3_funknown>(component, *iid));
        ASSERT_NE(object, nullptr);
        expectRefused(object);
        release(reinterpret_cast<v3_funknown**>(object));
    }
    for (const v3_tuid* iid : controllerInterfaces)
    {
        void** object = reinterpret_cast<void**>(queryInterface<v3_funknown>(controller, *iid));
        ASSERT_NE(object, nullptr);
        expectRefused(object);
        release(reinterpret_cast<v3_funknown**>(object));
    }
    EXPECT_EQ(release(controller), 0u);
    EXPECT_EQ(release(component), 0u);
}

bool allFinite(const StereoBlock& block)
{
    for (const std::vector<float>* channel : {&block.outLeft, &block.outRight})
        for (float sample : *channel)
            if (!std::isfinite(sample))
                return false;
    return true;
}

bool anySound(const StereoBlock& block)
{
    for (float sample : block.outLeft)
        if (sample != 0.0f)
            return true;
    return false;
}

using HostMisuseOrders = PluginFixture;

// Orders that break the rules but are common: deactivation while processing is still on,
// a new rate set up after deactivation, set up again while active. Each keeps processing.
TEST_F(HostMisuseOrders, SloppyButCommonOrdersKeepProcessing)
{
    auto* processor = v3_cpp_obj(fProcessor);
    auto* component = v3_cpp_obj(fComponent);
    setupProcessing(44100.0, 256);
    activate();
    StereoBlock block(256, 0.25f);
    ASSERT_EQ(process(block, nullptr, nullptr), V3_OK);
    EXPECT_TRUE(anySound(block));

    const double rates[] = {96000.0, 8000.0, 48000.0};
    for (const double rate : rates)
    {
        SCOPED_TRACE(rate);
        ASSERT_EQ(component->set_active(fComponent, false), V3_OK);  // processing still on
        setupProcessing(rate, 256);
        ASSERT_EQ(component->set_active(fComponent, true), V3_OK);
        StereoBlock after(256, 0.25f);
        ASSERT_EQ(process(after, nullptr, nullptr), V3_OK);
        EXPECT_TRUE(anySound(after));
        EXPECT_TRUE(allFinite(after));
    }
    // Set up again while active, with processing on.
    setupProcessing(22050.0, 128);
    StereoBlock active(128, 0.25f);
    ASSERT_EQ(process(active, nullptr, nullptr), V3_OK);
    EXPECT_TRUE(anySound(active));
    ASSERT_EQ(processor->set_processing(fProcessor, false), V3_OK);
}

// Input a host should never send (not-a-number, infinities, huge and subnormal samples),
// in blocks around a sample-rate change: every sample that leaves is finite, and sound
// after it processes normally again.
TEST_F(HostMisuseOrders, NoSampleThatIsNotFiniteLeavesWhateverTheInput)
{
    setupProcessing(48000.0, 256);
    activate();
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, 1e-42f};
    for (int round = 0; round < 4; ++round)
    {
        StereoBlock block(256);
        for (size_t i = 0; i < block.inLeft.size(); ++i)
        {
            block.inLeft[i] = kBad[i % 6];
            block.inRight[i] = kBad[(i + round) % 6];
        }
        ASSERT_EQ(process(block, nullptr, nullptr), V3_OK);
        EXPECT_TRUE(allFinite(block)) << "round " << round;
        if (round == 1)
            setupProcessing(8000.0, 256);
    }
    StereoBlock sound(256, 0.25f);
    ASSERT_EQ(process(sound, nullptr, nullptr), V3_OK);
    EXPECT_TRUE(allFinite(sound));
    EXPECT_TRUE(anySound(sound));
}

// A host thread that keeps reconfiguring while the audio thread keeps processing. Every
// block's samples are finite, blocks still process sound, and (under ThreadSanitizer) no
// field is shared without synchronisation.
TEST_F(HostMisuseOrders, ReconfiguringFromAnotherThreadWhileBlocksRunIsSafe)
{
    setupProcessing(48000.0, 128);
    activate();
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};

    std::thread host([&] {
        auto* processor = v3_cpp_obj(fProcessor);
        auto* component = v3_cpp_obj(fComponent);
        const double rates[] = {44100.0, 96000.0, 8000.0, 192000.0, 48000.0};
        for (int round = 0; round < 120; ++round)
        {
            v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 128, rates[round % 5]};
            switch (round % 4)
            {
            case 0:  // set up while active and processing
                refused += processor->setup_processing(fProcessor, &setup) != V3_OK;
                break;
            case 1:  // deactivate without stopping processing, set up, activate
                refused += component->set_active(fComponent, false) != V3_OK;
                refused += processor->setup_processing(fProcessor, &setup) != V3_OK;
                refused += component->set_active(fComponent, true) != V3_OK;
                break;
            case 2:  // suspend and resume
                processor->set_processing(fProcessor, false);
                refused += component->set_active(fComponent, false) != V3_OK;
                refused += component->set_active(fComponent, true) != V3_OK;
                processor->set_processing(fProcessor, true);
                break;
            default:
                std::this_thread::yield();
                break;
            }
        }
        stop.store(true);
    });

    int blocks = 0;
    int sounding = 0;
    ParameterChanges input, output;
    while (!stop.load() || blocks < 200)
    {
        input.clear();
        output.clear();
        input.add(3 + blocks % 10, 0, (blocks % 29) / 28.0);
        StereoBlock block(128, blocks % 3 == 0 ? 0.9f : 0.2f);
        ASSERT_EQ(process(block, &input, &output), V3_OK);
        ASSERT_TRUE(allFinite(block)) << "block " << blocks;
        sounding += anySound(block);
        ++blocks;
    }
    host.join();
    EXPECT_EQ(refused.load(), 0) << "waiting for a block is always possible here";
    EXPECT_GT(sounding, 0);
}

// A host that calls setActive from inside a block (here from the output list's callback, on
// the audio thread itself) cannot be made to wait for that block: the call is refused.
class ReentrantOutputList
{
    struct Table : v3_funknown
    {
        v3_param_changes changes;
    };
    static const Table kTable;
    const Table* fTable = &kTable;

public:
    v3_param_changes** host() noexcept { return reinterpret_cast<v3_param_changes**>(const_cast<Table**>(&fTable)); }

    v3_component** component = nullptr;
    int calls = 0;
    v3_result result = V3_OK;
};

const ReentrantOutputList::Table ReentrantOutputList::kTable = {
    {
        [](void*, const v3_tuid, void** object) -> v3_result {
            *object = nullptr;
            return V3_NO_INTERFACE;
        },
        [](void*) -> uint32_t { return 1; },
        [](void*) -> uint32_t { return 1; },
    },
    {
        [](void*) -> int32_t { return 0; },
        [](void*, int32_t) -> v3_param_value_queue** { return nullptr; },
        [](void* self, v3_param_id*, int32_t*) -> v3_param_value_queue** {
            auto* list = static_cast<ReentrantOutputList*>(self);
            if (list->calls++ == 0)
                list->result = v3_cpp_obj(list->component)->set_active(list->component, false);
            return nullptr;
        },
    },
};

TEST_F(HostMisuseOrders, SetActiveFromInsideABlockIsRefused)
{
    setupProcessing(48000.0, 128);
    activate();
    ReentrantOutputList output;
    output.component = fComponent;
    StereoBlock block(128, 0.5f);
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = 128;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &block.inputBus;
    data.outputs = &block.outputBus;
    data.output_params = output.host();
    ASSERT_EQ(v3_cpp_obj(fProcessor)->process(fProcessor, &data), V3_OK);
    ASSERT_GT(output.calls, 0);
    EXPECT_EQ(output.result, V3_FALSE);

    // Still active: the next block processes, and a deactivation from outside works.
    StereoBlock next(128, 0.5f);
    ASSERT_EQ(process(next, nullptr, nullptr), V3_OK);
    EXPECT_TRUE(anySound(next));
    EXPECT_EQ(v3_cpp_obj(fComponent)->set_active(fComponent, false), V3_OK);
    fActive = false;
}

} // namespace
} // namespace quorvel::vst3test
