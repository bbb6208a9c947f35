// The VST3 module's output as raw numbers, through our own test host, to compare the Windows
// and the Linux module on one signal. Files hold interleaved stereo 32-bit floats.
//
//   hestran-module-output-tool process SETTINGS IN OUT   IN through the built module at
//                                                        48 kHz in blocks of 512; SETTINGS is
//                                                        default, or full (every amount at
//                                                        100 sent in the first block's queue)
// The comparison itself is the engine tool's "compare".
#include "tests/crossplatform/RawFloats.hpp"
#include "tests/vst3/TestHost.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace quorvel::vst3test;
using quorvel::crossplatform::readFloats;
using quorvel::crossplatform::writeFloats;

constexpr int32_t kBlock = 512;
constexpr double kRate = 48000.0;

// The audio module's class identifier as hosts see it.
constexpr v3_tuid kAudioModuleClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x6C, 0x61, 0x73,
                                       0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};

// Host ids of improve, low, punch, clean, definition and character.
constexpr uint32_t kTreatmentIds[] = {4, 5, 6, 7, 8, 9};

int processThroughModule(const bool full, const std::vector<float>& interleaved, std::vector<float>& result)
{
    Module module(HESTRAN_VST3_BINARY);
    if (!module.loaded())
    {
        std::fprintf(stderr, "cannot load the module: %s\n", module.error().c_str());
        return 1;
    }
    auto** component = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
    if (component == nullptr || v3_cpp_obj_initialize(component, nullptr) != V3_OK)
        return 1;
    auto** processor = queryInterface<v3_audio_processor>(component, v3_audio_processor_iid);
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, kBlock, kRate};
    v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->set_active(component, true);
    v3_cpp_obj(processor)->set_processing(processor, true);

    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    v3_audio_bus_buffers inBus{}, outBus{};
    inBus.num_channels = outBus.num_channels = 2;
    inBus.channel_buffers_32 = ins;
    outBus.channel_buffers_32 = outs;
    ParameterChanges inputChanges, outputChanges;
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.num_input_buses = data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.input_params = inputChanges.host();
    data.output_params = outputChanges.host();

    const size_t frames = interleaved.size() / 2;
    result.assign(frames * 2, 0.0f);
    for (size_t start = 0; start < frames; start += kBlock)
    {
        const auto n = static_cast<int32_t>(std::min<size_t>(kBlock, frames - start));
        for (int32_t i = 0; i < n; ++i)
        {
            inL[i] = interleaved[2 * (start + i)];
            inR[i] = interleaved[2 * (start + i) + 1];
        }
        inputChanges.clear();
        outputChanges.clear();
        if (full && start == 0)
            for (const uint32_t id : kTreatmentIds)
                inputChanges.add(id, 0, 1.0);
        data.nframes = n;
        if (v3_cpp_obj(processor)->process(processor, &data) != V3_OK)
            return 1;
        for (int32_t i = 0; i < n; ++i)
        {
            result[2 * (start + i)] = outL[i];
            result[2 * (start + i) + 1] = outR[i];
        }
    }

    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
    v3_cpp_obj_terminate(component);
    release(processor);
    release(component);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], "process") != 0 ||
        (std::strcmp(argv[2], "default") != 0 && std::strcmp(argv[2], "full") != 0))
    {
        std::fprintf(stderr, "usage: hestran-module-output-tool process default|full IN OUT\n");
        return 2;
    }
    std::vector<float> input, output;
    if (!readFloats(argv[3], input))
        return 1;
    // The full case runs the signal 12 dB hotter, as the engine tool's does.
    const bool full = std::strcmp(argv[2], "full") == 0;
    if (full)
        for (float& x : input)
            x *= 3.98f;
    if (processThroughModule(full, input, output) != 0)
        return 1;
    return writeFloats(argv[4], output) ? 0 : 1;
}
