/*
 * Drives the plug-in module through its VST3 interfaces the way a host does, so that tests only
 * state what they expect. SetUp creates and initialises the objects; a test then calls
 * setupProcessing, activate and process in that order, and TearDown undoes whatever was reached.
 * The fActive flag tells TearDown whether processing must be stopped first. Saved state passes
 * through memory streams as plain bytes, which stateBlock builds and storedText searches.
 */
#include "tests/vst3/PluginFixture.hpp"

namespace quorvel::vst3test {

Module& loadedModule()
{
    // Constructed on the first call and shared by every later one; a failed load is not tried
    // again, so callers check loaded().
    static Module module(HESTRAN_VST3_BINARY);
    return module;
}

// The buses point into this object's own arrays and vectors, so it must not be copied or its
// vectors resized. Outputs start at zero, so any sound found there was written by the block.
StereoBlock::StereoBlock(int32_t frames, float level)
    : inLeft(frames, level), inRight(frames, level), outLeft(frames, 0.0f), outRight(frames, 0.0f)
{
    inputs[0] = inLeft.data();
    inputs[1] = inRight.data();
    outputs[0] = outLeft.data();
    outputs[1] = outRight.data();
    inputBus.num_channels = 2;
    inputBus.channel_buffers_32 = inputs;
    outputBus.num_channels = 2;
    outputBus.channel_buffers_32 = outputs;
}

void PluginFixture::SetUp()
{
    Module& module = loadedModule();
    // A failed ASSERT leaves SetUp at once and the later pointers null, which TearDown allows for.
    ASSERT_TRUE(module.loaded()) << module.error();
    fComponent = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
    ASSERT_NE(fComponent, nullptr);
    ASSERT_EQ(v3_cpp_obj_initialize(fComponent, nullptr), V3_OK);
    fProcessor = queryInterface<v3_audio_processor>(fComponent, v3_audio_processor_iid);
    ASSERT_NE(fProcessor, nullptr);
    fController = module.create<v3_edit_controller>(kControllerClass, v3_edit_controller_iid);
    ASSERT_NE(fController, nullptr);
    ASSERT_EQ(v3_cpp_obj_initialize(fController, nullptr), V3_OK);
}

void PluginFixture::TearDown()
{
    // A test that deactivates through the interface itself must clear fActive, or this does it a
    // second time.
    if (fActive)
        deactivate();
    if (fController != nullptr)
    {
        v3_cpp_obj_terminate(fController);
        release(fController);
    }
    if (fProcessor != nullptr)
        release(fProcessor);
    if (fComponent != nullptr)
    {
        v3_cpp_obj_terminate(fComponent);
        release(fComponent);
    }
}

void PluginFixture::setupProcessing(double sampleRate, int32_t maxBlock, int32_t sampleSize)
{
    // The structure's order differs from the parameters': sample size and block length come before
    // the rate.
    v3_process_setup setup{V3_REALTIME, sampleSize, maxBlock, sampleRate};
    ASSERT_EQ(v3_cpp_obj(fProcessor)->setup_processing(fProcessor, &setup), V3_OK);
}

void PluginFixture::activate()
{
    ASSERT_EQ(v3_cpp_obj(fComponent)->set_active(fComponent, true), V3_OK);
    ASSERT_EQ(v3_cpp_obj(fProcessor)->set_processing(fProcessor, true), V3_OK);
    fActive = true;
}

void PluginFixture::deactivate()
{
    // The reverse order of activate.
    v3_cpp_obj(fProcessor)->set_processing(fProcessor, false);
    v3_cpp_obj(fComponent)->set_active(fComponent, false);
    fActive = false;
}

v3_result PluginFixture::process(StereoBlock& block, ParameterChanges* input, ParameterChanges* output)
{
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    // Must not exceed the maxBlock given to setupProcessing.
    data.nframes = static_cast<int32_t>(block.outLeft.size());
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &block.inputBus;
    data.outputs = &block.outputBus;
    data.input_params = input != nullptr ? input->host() : nullptr;
    data.output_params = output != nullptr ? output->host() : nullptr;
    return v3_cpp_obj(fProcessor)->process(fProcessor, &data);
}

std::vector<uint8_t> PluginFixture::saveComponentState(int32_t maxPerCall)
{
    MemoryStream stream({}, maxPerCall);
    EXPECT_EQ(v3_cpp_obj(fComponent)->get_state(fComponent, stream.host()), V3_OK);
    return stream.bytes();
}

v3_result PluginFixture::loadComponentState(const std::vector<uint8_t>& bytes, int32_t maxPerCall)
{
    MemoryStream stream(bytes, maxPerCall);
    return v3_cpp_obj(fComponent)->set_state(fComponent, stream.host());
}

v3_result PluginFixture::loadControllerState(const std::vector<uint8_t>& bytes, int32_t maxPerCall)
{
    MemoryStream stream(bytes, maxPerCall);
    // Takes the component's state, not one of the controller's own.
    return v3_cpp_obj(fController)->set_component_state(fController, stream.host());
}

double PluginFixture::controllerValue(uint32_t id)
{
    return v3_cpp_obj(fController)->get_parameter_normalised(fController, id);
}

std::vector<uint8_t> stateBlock(const std::vector<std::string>& strings)
{
    std::vector<uint8_t> bytes;
    for (const std::string& text : strings)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    // {"a", "b"} becomes 61 00 62 00 FE 00 in hexadecimal.
    bytes.push_back(0xFE);
    bytes.push_back(0);
    return bytes;
}

namespace {

// The state block's strings, the terminator left out.
std::vector<std::string> stringsOf(const std::vector<uint8_t>& block)
{
    std::vector<std::string> strings(1);
    for (uint8_t byte : block)
    {
        // 0xFE ends the block only where a string would begin; inside a text it is an ordinary
        // byte.
        if (byte == 0xFE && strings.back().empty())
            break;
        if (byte == 0)
            strings.emplace_back();
        else
            strings.back() += static_cast<char>(byte);
    }
    // Drops the string still open: the empty one at the terminator, or an unfinished tail.
    strings.pop_back();
    return strings;
}

} // namespace

std::string storedText(const std::vector<uint8_t>& block, const std::string& key)
{
    const std::vector<std::string> strings = stringsOf(block);
    // Goes string by string, not in pairs, so the first match in any position counts. The last
    // string has nothing after it and cannot be a key.
    for (size_t i = 0; i + 1 < strings.size(); ++i)
        if (strings[i] == key)
            return strings[i + 1];
    return "(missing)";
}

} // namespace quorvel::vst3test
