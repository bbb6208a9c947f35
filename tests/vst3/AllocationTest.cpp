// The audio path allocates nothing: every operator new in this program (the loaded module's
// included) is counted while process() runs, with parameter changes, a program change and
// the meters reported back.
#include "tests/vst3/PluginFixture.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

void* allocate(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace quorvel::vst3test {
namespace {

using AudioPath = PluginFixture;

TEST_F(AudioPath, AllocatesNothingWhileProcessing)
{
    setupProcessing(48000.0, 256);
    activate();
    ParameterChanges input, output;
    StereoBlock block(256, 0.5f);

    auto fill = [&](int round) {
        input.clear();
        output.clear();
        input.add(3 + round % 10, 0, (round % 11) / 10.0);
        input.add(3 + (round + 5) % 10, 100, (round % 7) / 6.0);
        input.add(2, 0, (round % 5) / 4.0);
    };
    // The host objects reach their capacity here, so only the plug-in can allocate below.
    for (int round = 0; round < 20; ++round)
    {
        fill(round);
        ASSERT_EQ(process(block, &input, &output), V3_OK);
    }
    ASSERT_GT(output.queueCount(), 0u);

    int allocations = 0;
    for (int round = 0; round < 200; ++round)
    {
        fill(round);
        gAllocations.store(0);
        gCounting.store(true);
        const v3_result result = process(block, &input, &output);
        gCounting.store(false);
        allocations += gAllocations.load();
        ASSERT_EQ(result, V3_OK);
    }
    EXPECT_EQ(allocations, 0);

    // The counter sees the module's own allocations: creating a component allocates there.
    gAllocations.store(0);
    gCounting.store(true);
    v3_component** other = loadedModule().create<v3_component>(kAudioModuleClass, v3_component_iid);
    gCounting.store(false);
    ASSERT_NE(other, nullptr);
    EXPECT_GT(gAllocations.load(), 0);
    release(other);
}

} // namespace
} // namespace quorvel::vst3test
