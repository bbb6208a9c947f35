// The patched NanoVG renderer draws each call with a program made for its kind of paint; the
// kit's renderer draws every call with one shader that holds every kind. Whole frames from
// the two must be the same bytes, at four sizes, in states that bring out every kind of draw
// the editor makes: plain fills and strokes with their soft edges, gradients, text, empty and
// full arcs, cold and hot meters, both bypass colours.
#include "tests/ui/EditorHost.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using quorvel::test::EditorHost;
using quorvel::test::Rgb;

struct Change
{
    uint32_t index;
    float value;
};

// Each state applies on top of the one before it.
const std::vector<std::vector<Change>> kStates = {
    {},
    {{9, 1.0f}},
    {{9, 0.0f}, {10, -0.4f}, {11, -12.0f}, {12, 9.0f}, {13, 18.0f}},
    {{0, -18.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.0f}, {7, 0.0f}, {8, -24.0f},
     {10, -90.0f}, {11, -90.0f}, {12, 0.0f}, {13, 0.0f}},
    {{0, 18.0f}, {1, 100.0f}, {2, 100.0f}, {3, 100.0f}, {4, 100.0f}, {5, 100.0f}, {6, 100.0f}, {7, 100.0f},
     {8, 6.0f}, {9, 1.0f}, {10, 0.0f}, {11, 0.0f}, {12, 18.0f}, {13, 18.0f}},
};

// The renderer reads this as its context is made, when the editor opens.
constexpr const char* kOneProgram = "HESTRAN_NANOVG_ONE_PROGRAM";

std::vector<std::vector<Rgb>> framesOfEveryState(uint32_t width, uint32_t height, bool oneProgram)
{
    if (oneProgram)
        setenv(kOneProgram, "1", 1);
    EditorHost host(width, height);
    unsetenv(kOneProgram);

    std::vector<std::vector<Rgb>> frames;
    for (const std::vector<Change>& state : kStates)
    {
        for (const Change& change : state)
            host.deliverParameter(change.index, change.value);
        host.grab();
        frames.push_back(host.region(0.0f, 0.0f, 959.9f, 639.9f));
    }
    return frames;
}

size_t differingPixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue;
    return count;
}

class RendererPrograms : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>>
{
};

TEST_P(RendererPrograms, DrawTheSamePixelsAsTheKitsOneShader)
{
    const auto [width, height] = GetParam();
    const std::vector<std::vector<Rgb>> kit = framesOfEveryState(width, height, true);
    const std::vector<std::vector<Rgb>> perPaint = framesOfEveryState(width, height, false);
    ASSERT_EQ(kit.size(), perPaint.size());
    for (size_t state = 0; state < kit.size(); ++state)
    {
        ASSERT_EQ(kit[state].size(), static_cast<size_t>(width) * height);
        ASSERT_EQ(perPaint[state].size(), kit[state].size());
        EXPECT_EQ(differingPixels(kit[state], perPaint[state]), 0u) << "state " << state;
    }
    // The states are different pictures, so every kind of change was drawn.
    for (size_t state = 1; state < kit.size(); ++state)
        EXPECT_NE(differingPixels(kit[state - 1], kit[state]), 0u) << "state " << state;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererPrograms,
                         ::testing::Values(std::make_pair(600u, 400u), std::make_pair(780u, 520u),
                                           std::make_pair(1000u, 700u), std::make_pair(1200u, 800u)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
