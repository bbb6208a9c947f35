// The dispatcher: the copy of the chain process() runs is the one chosen (at load, from the
// environment, or forced), it is the widest the processor runs unless told otherwise, and
// every copy gives the baseline's bytes.
#include "dsp/EnginePath.hpp"
#include "dsp/ProcessorFeatures.hpp"
#include "tests/dsp/EngineHarness.hpp"
#include "tools/render/DemoBeat.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quorvel::test {
namespace {

#if defined(__x86_64__)
constexpr bool kBuildHasAvx2 = true;
#else
constexpr bool kBuildHasAvx2 = false;
#endif

// What a correct dispatcher must run when asked for path, worked out here from the
// processor, not from the dispatcher's own answers.
EnginePath expectedPath(const EnginePath path)
{
    if (path == EnginePath::kAvx2 && kBuildHasAvx2 && processorRunsAvx2())
        return EnginePath::kAvx2;
    return EnginePath::kBaseline;
}

// Forces a path for one test and puts back the one in use before it.
class ForcedPath
{
public:
    explicit ForcedPath(const EnginePath path) : fBefore(engineProcessPath()), fNow(forceEngineProcessPath(path)) {}
    ~ForcedPath() { forceEngineProcessPath(fBefore); }
    EnginePath now() const { return fNow; }

private:
    EnginePath fBefore;
    EnginePath fNow;
};

StereoBuffer demoBeat(const float gain)
{
    const std::vector<float> interleaved = render::makeDemoBeat();
    StereoBuffer beat(interleaved.size() / 2);
    for (size_t i = 0; i < beat.frames(); ++i)
    {
        beat.left[i] = gain * interleaved[2 * i];
        beat.right[i] = gain * interleaved[2 * i + 1];
    }
    return beat;
}

TEST(EnginePath, OwnProcessorCheckAgreesWithTheCompilers)
{
#if defined(__x86_64__)
    // GCC's check also reads XGETBV: AVX2 counts only when the system saves the YMM state.
    __builtin_cpu_init();
    EXPECT_EQ(processorRunsAvx2(), __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_FALSE(processorRunsAvx2());
#endif
}

TEST(EnginePath, EachPathIsAvailableExactlyWhenBuildAndProcessorHaveIt)
{
    for (const EnginePath path : kEnginePaths)
        EXPECT_EQ(engineProcessPathAvailable(path), expectedPath(path) == path) << engineProcessPathName(path);
}

TEST(EnginePath, ForcingAPathRunsItOrTheBaseline)
{
    for (const EnginePath path : kEnginePaths)
    {
        const ForcedPath forced(path);
        EXPECT_EQ(forced.now(), expectedPath(path)) << engineProcessPathName(path);
        EXPECT_EQ(engineProcessPath(), expectedPath(path)) << engineProcessPathName(path);
    }
    if (!(kBuildHasAvx2 && processorRunsAvx2()))
        GTEST_SKIP() << "this build or processor has no AVX2: only the baseline was run";
}

// At load the dispatcher takes the path HESTRAN_ENGINE_PATH names (the baseline when it is
// not available), or the widest when the variable names none; ctest runs this program once
// per path with the variable set, so the whole suite runs on each.
TEST(EnginePath, TheLoadChoiceFollowsTheEnvironment)
{
    EnginePath expected = expectedPath(EnginePath::kAvx2);
    if (const char* named = std::getenv("HESTRAN_ENGINE_PATH"))
        for (const EnginePath path : kEnginePaths)
            if (std::strcmp(named, engineProcessPathName(path)) == 0)
                expected = expectedPath(path);
    EXPECT_EQ(engineProcessPath(), expected) << engineProcessPathName(engineProcessPath());
}

// Every path against the baseline in one program: the demo beat at the defaults and at the
// worst case, in blocks that split the chain's runs of frames every way.
TEST(EnginePath, EveryPathGivesTheBaselinesBytes)
{
    struct Case
    {
        EngineParams params;
        float gain;
        size_t block;
    };
    std::vector<EnginePath> others;
    for (const EnginePath path : kEnginePaths)
        if (path != EnginePath::kBaseline && engineProcessPathAvailable(path))
            others.push_back(path);
    if (others.empty())
        GTEST_SKIP() << "this build or processor has no path but the baseline";

    EngineParams full;
    full.improve = full.low = full.punch = full.clean = full.definition = full.character = 100.0f;
    const Case cases[] = {{EngineParams{}, 1.0f, 512}, {full, 3.98f, 512}, {full, 3.98f, 37}, {full, 3.98f, 1}};
    for (const Case& c : cases)
    {
        const StereoBuffer input = demoBeat(c.gain);
        EngineState baselineState = preparedEngine(c.params);
        StereoBuffer baselineOut(0);
        {
            const ForcedPath forced(EnginePath::kBaseline);
            baselineOut = run(baselineState, input, c.block);
        }
        for (const EnginePath path : others)
        {
            const ForcedPath forced(path);
            ASSERT_EQ(engineProcessPath(), path);
            EngineState state = preparedEngine(c.params);
            const StereoBuffer out = run(state, input, c.block);
            const std::string label = std::string(engineProcessPathName(path)) + " block " + std::to_string(c.block);
            EXPECT_EQ(std::memcmp(out.left.data(), baselineOut.left.data(), out.frames() * sizeof(float)), 0) << label;
            EXPECT_EQ(std::memcmp(out.right.data(), baselineOut.right.data(), out.frames() * sizeof(float)), 0)
                << label;
            EXPECT_TRUE(sameBytes(state, baselineState)) << label;
        }
    }
}

} // namespace
} // namespace quorvel::test
