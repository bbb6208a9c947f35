// The audio path allocates nothing, takes no lock, makes no system call and writes no log.
//
// Allocations and lock calls are counted on the thread that runs the audio path; then it
// runs once more in a child process under the kernel's strict seccomp mode, where any
// system call other than read, write and exit kills it.
#include "tests/plugin/ExporterFixture.hpp"
#include "tests/support/AudioThreadWatch.hpp"
#include "tests/support/StopChild.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <linux/seccomp.h>
#include <new>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace quorvel;
using namespace quorvel::test;

constexpr uint32_t kMaxBlock = 512;

// What a host does on its audio thread, over many blocks of changing sizes, with parameter
// changes and program loads between the blocks; buffers are prepared by the caller.
void audioSession(PluginExporter& exporter, float* const* buffers)
{
    exporter.activate();
    const float* ins[2] = {buffers[0], buffers[1]};
    float* outs[2] = {buffers[2], buffers[3]};
    uint32_t frames = 1;
    for (int block = 0; block < 3000; ++block)
    {
        exporter.setParameterValue(block % kControlCount, static_cast<float>(block % 97) - 20.0f);
        if (block % 500 == 0)
            exporter.loadProgram(static_cast<uint32_t>(block / 500) % kProgramCount);
        exporter.run(ins, outs, frames);
        for (uint32_t i = kControlCount; i < kParamCount; ++i)
            (void)exporter.getParameterValue(i);
        frames = frames * 7 % kMaxBlock + 1;
    }
}

struct AudioBuffers
{
    std::vector<float> storage[4];
    float* pointers[4];

    AudioBuffers()
    {
        for (int i = 0; i < 4; ++i)
        {
            storage[i].assign(kMaxBlock, 0.0f);
            pointers[i] = storage[i].data();
        }
        for (uint32_t i = 0; i < kMaxBlock; ++i)
            storage[0][i] = storage[1][i] = (i % 64) < 32 ? 0.9f : -0.9f;
    }
};

TEST(Realtime, TheAudioPathAllocatesNothingAndTakesNoLock)
{
    AudioBuffers buffers;
    const auto exporter = makeExporter();

    // The counters must see what they are meant to see.
    test::AudioThreadWatch check;
    // An explicit call, which the compiler may not leave out as it may a new-expression.
    ::operator delete(::operator new(sizeof(int)));
    { pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER; pthread_mutex_lock(&m); pthread_mutex_unlock(&m); }
    const test::AudioThreadActivity checked = check.stop();
    ASSERT_EQ(checked.allocations, 1);
    ASSERT_EQ(checked.locks, 1);

    test::AudioThreadWatch watch;
    audioSession(*exporter, buffers.pointers);
    const test::AudioThreadActivity seen = watch.stop();

    EXPECT_EQ(seen.allocations, 0);
    EXPECT_EQ(seen.locks, 0);
    EXPECT_TRUE(std::atomic<float>::is_always_lock_free);
}

TEST(Realtime, TheAudioPathMakesNoSystemCallAndWritesNoLog)
{
#ifdef HESTRAN_UNDER_EMULATOR
    GTEST_SKIP() << "under qemu-user the emulator makes system calls of its own for the process it runs, "
                    "which a filter cannot tell from the audio path's";
#endif
    AudioBuffers buffers;
    const auto exporter = makeExporter();

    int result[2], log[2];
    ASSERT_EQ(pipe(result), 0);
    ASSERT_EQ(pipe(log), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Anything the kit or the plug-in would log arrives in the log pipe.
        dup2(log[1], STDOUT_FILENO);
        dup2(log[1], STDERR_FILENO);
        if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0)
            syscall(SYS_exit, 2);
        audioSession(*exporter, buffers.pointers);
        const char done[2] = {'o', 'k'};
        if (write(result[1], done, 2) != 2)
            syscall(SYS_exit, 3);
        syscall(SYS_exit, 0);
    }
    close(result[1]);
    close(log[1]);

    // The session takes well under a second; a child caught in a loop is ended, not waited for.
    int status = 0;
    const bool ended = quorvel::test::waitForChild(child, std::chrono::seconds(60), status);
    if (!ended)
        status = quorvel::test::stopChild(child, child, std::chrono::milliseconds(0));
    ASSERT_TRUE(ended) << "the audio session did not end within 60 s";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << ": a system call other than read, write or exit";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    char done[3] = {};
    EXPECT_EQ(read(result[0], done, 2), 2);
    EXPECT_STREQ(done, "ok");
    char logged[256];
    const ssize_t logBytes = read(log[0], logged, sizeof(logged));
    EXPECT_EQ(logBytes, 0) << std::string(logged, logBytes > 0 ? static_cast<size_t>(logBytes) : 0);
    close(result[0]);
    close(log[0]);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
