// Audio through the CLAP process call equals the processor driven directly by the offline
// host (the renderer's), sample for sample: at the defaults, with values set before
// activation or sent as events with the first block, bypassed, at several rates and after
// re-activation. The meters go back to the host as value events when they move.
#include "plugin/ParamSpecs.hpp"
#include "tests/clap/ClapTestHost.hpp"
#include "tools/host/OfflineHost.hpp"
#include "tools/render/DemoBeat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace quorvel::claptest {
namespace {

// Feeds the same beat through the CLAP instance and through the offline host, cut into the same
// blocks, and compares the two outputs bit by bit. renderOffline() and renderClap() mirror each
// other: settings before or after activation, then the block loop; a change to the order or the
// blocks in one has to be made in the other. Further tests cover activating again, output written
// over the input, and the meters, which come back as value events. The meter fixture activates its
// instance first, since the tests there go straight to process().
struct Planar
{
    std::vector<float> left, right;
};

// Two seconds of the demo beat.
const Planar& beat()
{
    // Built once, on first use, and shared by the tests, so it has to stay unmodified; the
    // in-place test copies from it for that reason.
    static const Planar planar = [] {
        const std::vector<float> interleaved = render::makeDemoBeat();
        Planar p;
        // 96000 frames need 192000 interleaved floats from makeDemoBeat(), left first. The count
        // stays the same at other rates, so the beat lasts one second at 96000 Hz and twelve at
        // 8000 Hz.
        const size_t frames = 2 * 48000;
        for (size_t i = 0; i < frames; ++i)
        {
            p.left.push_back(interleaved[2 * i]);
            p.right.push_back(interleaved[2 * i + 1]);
        }
        return p;
    }();
    return planar;
}

using Settings = std::vector<std::pair<uint32_t, float>>;

enum class When { kBeforeActivation, kWithFirstBlock };

// Blocks of changing length, as hosts give them.
const uint32_t kBlockSizes[] = {512, 512, 128, 1000, 64, 512};

Planar renderOffline(double rate, const Settings& settings, When when)
{
    const Planar& input = beat();
    OfflineHost host(rate, 4096);
    if (when == When::kBeforeActivation)
        for (const auto& [index, value] : settings)
            host.setParameter(index, value);
    host.activate();
    // Set after activate() and before the first run, to match renderClap(), which sends these
    // values as events with its first block.
    if (when == When::kWithFirstBlock)
        for (const auto& [index, value] : settings)
            host.setParameter(index, value);
    Planar output{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    size_t position = 0;
    for (size_t block = 0; position < input.left.size(); ++block)
    {
        // Cuts the last block to what is left. The six sizes add up to 2728 frames, so 96000
        // frames take 35 rounds and then blocks of 512 and 8.
        const uint32_t frames = static_cast<uint32_t>(
            std::min<size_t>(kBlockSizes[block % std::size(kBlockSizes)], input.left.size() - position));
        const float* ins[2] = {input.left.data() + position, input.right.data() + position};
        float* outs[2] = {output.left.data() + position, output.right.data() + position};
        host.run(ins, outs, frames);
        position += frames;
    }
    return output;
}

Planar renderClap(PluginInstance& instance, const Settings& settings, When when, double rate)
{
    const Planar& input = beat();
    InputEvents events;
    for (const auto& [index, value] : settings)
        events.addValue(index, 0, value);
    // Flushed while inactive, these events are not sent again: first stays false for every block
    // in this case.
    if (when == When::kBeforeActivation)
        instance.flush(&events, nullptr);
    EXPECT_TRUE(instance.activate(rate));
    Planar output{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    size_t position = 0;
    for (size_t block = 0; position < input.left.size(); ++block)
    {
        const uint32_t frames = static_cast<uint32_t>(
            std::min<size_t>(kBlockSizes[block % std::size(kBlockSizes)], input.left.size() - position));
        const float* ins[2] = {input.left.data() + position, input.right.data() + position};
        float* outs[2] = {output.left.data() + position, output.right.data() + position};
        const bool first = block == 0 && when == When::kWithFirstBlock;
        // ASSERT would not compile in a function that returns a value, so a failure is recorded
        // and the render goes on.
        EXPECT_EQ(instance.process(ins, outs, frames, first ? &events : nullptr), CLAP_PROCESS_CONTINUE);
        position += frames;
    }
    return output;
}

::testing::AssertionResult sameSamples(const Planar& actual, const Planar& expected)
{
    // Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals the same NaN.
    // Both renderers size their output from the beat, so one length serves for both.
    for (size_t i = 0; i < expected.left.size(); ++i)
        if (std::memcmp(&actual.left[i], &expected.left[i], sizeof(float)) != 0
            || std::memcmp(&actual.right[i], &expected.right[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "first difference at frame " << i << ": " << actual.left[i]
                                                 << "/" << actual.right[i] << " instead of " << expected.left[i]
                                                 << "/" << expected.right[i];
    return ::testing::AssertionSuccess();
}

struct RenderCase
{
    const char* name;
    double rate;
    Settings settings;
    When when;
};

const Settings kSomeValues = {{1, 80.0f}, {3, 60.0f}, {6, 40.0f}, {8, -3.0f}, {0, 2.5f}, {7, 70.0f}};

// At 4000 Hz activation still has to succeed and give what the offline host gives, as at the other
// rates.
const RenderCase kRenderCases[] = {
    {"Defaults48000", 48000.0, {}, When::kBeforeActivation},
    {"ValuesBeforeActivation", 48000.0, kSomeValues, When::kBeforeActivation},
    {"ValuesWithTheFirstBlock", 48000.0, kSomeValues, When::kWithFirstBlock},
    {"Bypassed", 48000.0, {{9, 1.0f}}, When::kBeforeActivation},
    {"BypassSwitchedInTheFirstBlock", 48000.0, {{9, 1.0f}}, When::kWithFirstBlock},
    {"Defaults44100", 44100.0, {}, When::kBeforeActivation},
    {"Values96000", 96000.0, kSomeValues, When::kWithFirstBlock},
    {"Defaults8000", 8000.0, {}, When::kBeforeActivation},
    {"Defaults384000", 384000.0, {}, When::kBeforeActivation},
    {"UnusableRate4000", 4000.0, {}, When::kBeforeActivation},
};

// googletest finds this by argument type, so it has to stay in the namespace of RenderCase;
// without it a failing case prints as raw bytes.
void PrintTo(const RenderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClapRender : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P(ClapRender, EqualsTheOfflineHostSampleForSample)
{
    const RenderCase& c = GetParam();
    TestHost host;
    PluginInstance instance(host);
    const Planar clap = renderClap(instance, c.settings, c.when, c.rate);
    EXPECT_TRUE(sameSamples(clap, renderOffline(c.rate, c.settings, c.when)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClapRender, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClapActivation, ReactivationAtAnotherRateStartsAfresh)
{
    TestHost host;
    PluginInstance instance(host);
    // This first run is there for what it leaves behind: the values, and a running state that the
    // next activation must clear.
    renderClap(instance, kSomeValues, When::kBeforeActivation, 48000.0);
    instance.deactivate();
    // The values stay; the rate and the running state are new.
    const Planar again = renderClap(instance, {}, When::kBeforeActivation, 44100.0);
    // renderClap() got no settings this time, so the match with a fresh offline host given
    // kSomeValues shows both that the values were kept and that the old running state was not.
    EXPECT_TRUE(sameSamples(again, renderOffline(44100.0, kSomeValues, When::kBeforeActivation)));
    // Activation while active is refused, as CLAP allows only from the inactive state.
    EXPECT_FALSE(instance.plugin()->activate(instance.plugin(), 48000.0, 1, 512));
}

// clap-validator's block-size tests activate with a maximum of one frame: below the kit's
// smallest buffer size, which the kit would complain about in the host's log. The maximum is
// only information for the processor, so one-frame blocks give what they give under a
// roomy maximum, and nothing is printed.
TEST(ClapActivation, AMaximumBlockOfOneFrameIsTakenSilentlyWithTheSameOutput)
{
    TestHost host;
    PluginInstance tight(host), roomy(host);
    ::testing::internal::CaptureStderr();
    const bool activated = tight.activate(48000.0, 1);
    const Planar& input = beat();
    constexpr size_t kFrames = 4800;
    std::vector<float> left(kFrames), right(kFrames);
    for (size_t frame = 0; frame < kFrames; ++frame)
    {
        const float* ins[2] = {input.left.data() + frame, input.right.data() + frame};
        float* outs[2] = {left.data() + frame, right.data() + frame};
        tight.process(ins, outs, 1);
    }
    tight.deactivate();
    const bool reactivated = tight.activate(44100.0, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(activated);
    EXPECT_TRUE(reactivated);

    ASSERT_TRUE(roomy.activate(48000.0, 4096));
    std::vector<float> expectedLeft(kFrames), expectedRight(kFrames);
    for (size_t frame = 0; frame < kFrames; ++frame)
    {
        const float* ins[2] = {input.left.data() + frame, input.right.data() + frame};
        float* outs[2] = {expectedLeft.data() + frame, expectedRight.data() + frame};
        roomy.process(ins, outs, 1);
    }
    EXPECT_EQ(0, std::memcmp(left.data(), expectedLeft.data(), kFrames * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(right.data(), expectedRight.data(), kFrames * sizeof(float)));
}

// A block that carries two values for one control (mix 0 at its first frame, 100 later):
// the first is in force for the block, the last from the next block on, exactly as the VST3
// binding does with its queues and as the offline host does when told so between blocks.
TEST(ClapBlockValues, TwoValuesForOneControlApplyTheFirstForTheBlockAndTheLastAfterIt)
{
    TestHost host;
    PluginInstance instance(host);
    ASSERT_TRUE(instance.activate(48000.0));
    OfflineHost offline(48000.0, 4096);
    offline.activate();
    const Planar& input = beat();
    const size_t frames = 24 * 512;
    Planar clap{std::vector<float>(frames), std::vector<float>(frames)};
    Planar expected = clap;
    InputEvents events;
    events.addValue(kParamMix, 0, 0.0);
    events.addValue(kParamMix, 300, 100.0);
    for (size_t start = 0; start < frames; start += 512)
    {
        const float* ins[2] = {input.left.data() + start, input.right.data() + start};
        float* clapOuts[2] = {clap.left.data() + start, clap.right.data() + start};
        float* offlineOuts[2] = {expected.left.data() + start, expected.right.data() + start};
        const bool first = start == 0;
        ASSERT_EQ(instance.process(ins, clapOuts, 512, first ? &events : nullptr), CLAP_PROCESS_CONTINUE);
        if (first)
            offline.setParameter(kParamMix, 0.0f);
        offline.run(ins, offlineOuts, 512);
        if (first)
        {
            offline.setParameter(kParamMix, 100.0f);
            EXPECT_EQ(instance.value(kParamMix), 100.0);
        }
    }
    EXPECT_TRUE(sameSamples(clap, expected));
    // The dip towards the dry signal is there: the defaults sound otherwise.
    Planar defaults = renderOffline(48000.0, {}, When::kBeforeActivation);
    defaults.left.resize(frames);
    defaults.right.resize(frames);
    EXPECT_FALSE(sameSamples(clap, defaults));
}

TEST(ClapActivation, InPlaceBuffersGiveTheSameOutput)
{
    TestHost host;
    PluginInstance apart(host), inPlace(host);
    ASSERT_TRUE(apart.activate(48000.0));
    ASSERT_TRUE(inPlace.activate(48000.0));
    const Planar& input = beat();
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    // Whole blocks only: 93 of them, 47616 frames, fit into 48000.
    for (size_t start = 0; start + 512 <= 48000; start += 512)
    {
        std::copy_n(input.left.begin() + static_cast<long>(start), 512, left.begin());
        std::copy_n(input.right.begin() + static_cast<long>(start), 512, right.begin());
        const float* ins[2] = {input.left.data() + start, input.right.data() + start};
        float* outs[2] = {outLeft.data(), outRight.data()};
        apart.process(ins, outs, 512);
        float* shared[2] = {left.data(), right.data()};
        inPlace.process(shared, shared, 512);
        ASSERT_EQ(0, std::memcmp(left.data(), outLeft.data(), 512 * sizeof(float))) << "block at " << start;
        ASSERT_EQ(0, std::memcmp(right.data(), outRight.data(), 512 * sizeof(float))) << "block at " << start;
    }
}

class ClapMeters : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fInstance.activate(48000.0)); }

    // One sample in the middle of the left channel carries the level; the rest is silence, so the
    // input peak is known exactly.
    OutputEvents block(float level, uint32_t frames = 256)
    {
        std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
        left[frames / 2] = level;
        const float* ins[2] = {left.data(), right.data()};
        std::vector<float> outLeft(frames), outRight(frames);
        float* outs[2] = {outLeft.data(), outRight.data()};
        OutputEvents output;
        EXPECT_EQ(fInstance.process(ins, outs, frames, nullptr, &output), CLAP_PROCESS_CONTINUE);
        return output;
    }

    TestHost fHost;
    PluginInstance fInstance{fHost};
};

TEST_F(ClapMeters, ReportedAsValueEventsOnlyWhenTheyMove)
{
    // The first block reports every meter; silence holds the level meters at -89.99999.
    OutputEvents first = block(0.0f);
    // The meter's float is widened to double in the event, so the expected literal has to be a
    // float for exact equality.
    EXPECT_EQ(first.valuesOf(10), (std::vector<double>{-89.99999f}));
    EXPECT_EQ(first.valuesOf(11), (std::vector<double>{-89.99999f}));
    EXPECT_EQ(first.valuesOf(12), (std::vector<double>{0.0}));
    EXPECT_EQ(first.valuesOf(13), (std::vector<double>{0.0}));
    // More silence: nothing moved, nothing is sent.
    EXPECT_TRUE(block(0.0f).recorded().empty());
    // A full-scale sample: the input meter reads 0 dB.
    const OutputEvents loud = block(1.0f);
    // A peak of 1.0 is 20 * log10(1) = 0 dB. The 16.0 sent further down is about 24.1 dB and comes
    // back as 12.
    EXPECT_EQ(loud.valuesOf(10), (std::vector<double>{0.0}));
    EXPECT_EQ(fInstance.value(10), 0.0);
    // A meter beyond its declared range is reported within it: 8.0 reads 12 dB, the limit.
    EXPECT_EQ(block(16.0f).valuesOf(10), (std::vector<double>{12.0}));
    // No control values go back: the host sent them.
    for (clap_id id = 0; id < 10; ++id)
        EXPECT_TRUE(loud.valuesOf(id).empty()) << id;
}

// A hot block (samples at +30 dBFS, which floating-point hosts pass on, with the input at
// +18 dB) drives the input meter to about 48 dB, past its declared 12, and the peak control's
// reduction to about 54 dB, past its declared 30: the host is told no meter beyond its
// declared range, neither in the events nor when it asks for the value.
TEST_F(ClapMeters, NeverReportedBeyondTheirDeclaredRange)
{
    const clap_plugin_params_t* params = fInstance.params();
    InputEvents events;
    events.addValue(0, 0, 18.0);
    std::vector<float> left(512), right(512), outLeft(512), outRight(512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (i / 50) % 2 == 0 ? 31.6f : -31.6f;   // a square wave of 480 Hz
        right[i] = -left[i];
    }
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {outLeft.data(), outRight.data()};
    std::vector<double> peakReductions;
    for (int block = 0; block < 8; ++block)
    {
        OutputEvents output;
        ASSERT_EQ(fInstance.process(ins, outs, 512, block == 0 ? &events : nullptr, &output), CLAP_PROCESS_CONTINUE);
        for (clap_id id = 10; id < 14; ++id)
        {
            clap_param_info_t info{};
            ASSERT_TRUE(params->get_info(fInstance.plugin(), id, &info));
            for (const double value : output.valuesOf(id))
            {
                EXPECT_GE(value, info.min_value) << "event of " << id << " after block " << block;
                EXPECT_LE(value, info.max_value) << "event of " << id << " after block " << block;
            }
            EXPECT_GE(fInstance.value(id), info.min_value) << "value of " << id << " after block " << block;
            EXPECT_LE(fInstance.value(id), info.max_value) << "value of " << id << " after block " << block;
        }
        const std::vector<double> reduction = output.valuesOf(12);
        peakReductions.insert(peakReductions.end(), reduction.begin(), reduction.end());
    }
    // The case is as hot as meant: the reduction reached the top of its range.
    ASSERT_FALSE(peakReductions.empty());
    EXPECT_EQ(peakReductions.back(), 30.0);
    EXPECT_EQ(fInstance.value(10), 12.0);
}

TEST_F(ClapMeters, AMeterRefusedByAFullQueueIsReportedWithTheNextBlock)
{
    block(0.0f);
    std::vector<float> left(128, 0.0f), right(128, 0.0f);
    left[3] = 0.5f;
    const float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {left.data(), right.data()};
    OutputEvents full;
    full.refuseAll = true;
    fInstance.process(ins, outs, 128, nullptr, &full);
    // The same reading again: still owed to the host.
    left.assign(128, 0.0f);
    // The buffers were processed in place, so the input is written afresh; assign() with the same
    // size keeps the storage, and the pointers in ins and outs stay valid.
    left[3] = 0.5f;
    OutputEvents next;
    fInstance.process(ins, outs, 128, nullptr, &next);
    ASSERT_EQ(next.valuesOf(10).size(), 1u);
    // 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(next.valuesOf(10)[0], -6.0206, 1e-3);
}

TEST_F(ClapMeters, ABlockOfNoFramesOnlyCarriesValues)
{
    block(0.0f);
    InputEvents events;
    events.addValue(1, 0, 90.0);
    OutputEvents output;
    // With zero frames the buffers may be null; the event still applies and the meters stand
    // still.
    EXPECT_EQ(fInstance.process(nullptr, nullptr, 0, &events, &output), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(fInstance.value(1), 90.0);
    EXPECT_TRUE(output.recorded().empty());
}

} // namespace
} // namespace quorvel::claptest
