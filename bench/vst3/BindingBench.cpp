// What the VST3 binding adds to a block: the component's process call on the built module,
// with a parameter change in the host's input queue and the meters reported back, against
// the engine alone on the same audio, at 32, 64 and 512 frames a block.
#include "bench/BindingBaseline.hpp"
#include "tests/vst3/TestHost.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvel::bench;
using namespace quorvel::vst3test;

constexpr v3_tuid kAudioModuleClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x6C, 0x61, 0x73,
                                       0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};

// Takes one component through its whole life in each call: create, initialize, set up, activate,
// process in the timed loop, then undo those steps. Only the loop is timed, so loading and set-up
// stay out of the result.
void ThroughBinding(benchmark::State& state)
{
    const auto frames = static_cast<uint32_t>(state.range(0));
    // Static because the library may call this function several times; the module is loaded once
    // and stays loaded for every block size.
    static Module module(HESTRAN_VST3_BINARY);
    if (!module.loaded())
    {
        state.SkipWithError(module.error().c_str());
        return;
    }
    auto** component = module.create<v3_component>(kAudioModuleClass, v3_component_iid);
    v3_cpp_obj_initialize(component, nullptr);
    auto** processor = queryInterface<v3_audio_processor>(component, v3_audio_processor_iid);
    // Set-up has to come before activation, and its maximum block size equals the nframes sent
    // with every call.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, static_cast<int32_t>(frames), kRate};
    v3_cpp_obj(processor)->setup_processing(processor, &setup);
    v3_cpp_obj(component)->set_active(component, true);
    v3_cpp_obj(processor)->set_processing(processor, true);

    const Planar& input = demoBeat();
    Planar output{std::vector<float>(frames), std::vector<float>(frames)};
    ParameterChanges inputChanges, outputChanges;
    float* outs[2] = {output.left.data(), output.right.data()};
    v3_audio_bus_buffers inBus{}, outBus{};
    // The bus keeps a pointer to this array, so the loop only has to replace its two entries to
    // move through the beat.
    float* ins[2] = {};
    inBus.num_channels = outBus.num_channels = 2;
    inBus.channel_buffers_32 = ins;
    outBus.channel_buffers_32 = outs;
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = static_cast<int32_t>(frames);
    data.num_input_buses = data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.input_params = inputChanges.host();
    data.output_params = outputChanges.host();

    size_t position = 0;
    uint32_t block = 0;
    for (auto _ : state)
    {
        if (position + frames > input.left.size())
            position = 0;
        // The bus structure takes non-const pointers even for input, hence the casts. The beat is
        // shared with EngineAlone, so writing through them would alter the baseline's audio.
        ins[0] = const_cast<float*>(input.left.data() + position);
        ins[1] = const_cast<float*>(input.right.data() + position);
        // Emptying both queues keeps changes from piling up across blocks. Each block then sends
        // one value, for example 40 / 100 = 0.4 at block 32.
        inputChanges.clear();
        outputChanges.clear();
        // Improve's normalised value is its percentage over 100.
        inputChanges.add(4, 0, improveAt(block++) / 100.0);
        v3_cpp_obj(processor)->process(processor, &data);
        benchmark::DoNotOptimize(output.left.data());
        position += frames;
    }
    reportRate(state, frames);

    // Shutdown mirrors the start: processing stops before deactivation, and the processor
    // reference is released before the component is terminated and released.
    v3_cpp_obj(processor)->set_processing(processor, false);
    v3_cpp_obj(component)->set_active(component, false);
    release(processor);
    v3_cpp_obj_terminate(component);
    release(component);
}

BENCHMARK(EngineAlone)->Arg(32)->Arg(64)->Arg(512);
BENCHMARK(ThroughBinding)->Arg(32)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
