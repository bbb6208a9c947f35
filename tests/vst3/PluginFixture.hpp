// A fixture that loads the built module once per test program and gives each test a fresh
// audio component (with its processor interface) and edit controller, initialised as a
// host would.
#pragma once

#include "tests/vst3/TestHost.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace quorvel::vst3test {

// The class identifiers as hosts must see them, written out byte by byte.
constexpr v3_tuid kAudioModuleClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x6C, 0x61, 0x73,
                                       0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};
constexpr v3_tuid kControllerClass = {0x44, 0x50, 0x46, 0x20, 0x63, 0x74, 0x72, 0x6C,
                                      0x73, 0x48, 0x76, 0x51, 0x51, 0x76, 0x72, 0x6C};

// A German locale (a comma before the decimals) by the name this system's C library knows.
#ifdef _WIN32
constexpr const char* kGermanLocale = "German_Germany.1252";
#else
constexpr const char* kGermanLocale = "de_DE.UTF-8";
#endif

Module& loadedModule();

// Stereo audio for one block, with the bus structures pointing at it.
struct StereoBlock
{
    explicit StereoBlock(int32_t frames, float level = 0.0f);

    std::vector<float> inLeft, inRight, outLeft, outRight;
    float* inputs[2];
    float* outputs[2];
    v3_audio_bus_buffers inputBus{};
    v3_audio_bus_buffers outputBus{};
};

class PluginFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void setupProcessing(double sampleRate = 48000.0, int32_t maxBlock = 512,
                         int32_t sampleSize = V3_SAMPLE_32);
    void activate();
    void deactivate();

    // Processes one block; the changes may be null.
    v3_result process(StereoBlock& block, ParameterChanges* input, ParameterChanges* output);

    std::vector<uint8_t> saveComponentState(int32_t maxPerCall = 1 << 30);
    v3_result loadComponentState(const std::vector<uint8_t>& bytes, int32_t maxPerCall = 1 << 30);
    v3_result loadControllerState(const std::vector<uint8_t>& bytes, int32_t maxPerCall = 1 << 30);

    double controllerValue(uint32_t id);

    v3_component** fComponent = nullptr;
    v3_audio_processor** fProcessor = nullptr;
    v3_edit_controller** fController = nullptr;
    bool fActive = false;
};

// A state block from its strings; each string gets its NUL, then 0xFE and a final NUL.
std::vector<uint8_t> stateBlock(const std::vector<std::string>& strings);
// The text a state block stores after a key: a symbol's value, or the program number after
// "__dpf_program__"; "(missing)" when the block has no such key.
std::string storedText(const std::vector<uint8_t>& block, const std::string& key);

} // namespace quorvel::vst3test
