// What a thread does that an audio thread must not: allocate or take a lock. Linked into a
// test program (the object library hestran-test-audio-thread-watch), this replaces the C
// allocation functions, every operator new and the pthread lock calls with counting ones;
// a module the program loads resolves these functions to the program's, so its calls are
// counted too. Only the thread that holds a watch counts: the test framework and other
// threads allocate freely around it. Linux (glibc) only.
#pragma once

namespace quorvel::test {

struct AudioThreadActivity
{
    int allocations = 0;
    int locks = 0;
};

// Counts on the constructing thread from construction until stop() (or destruction).
class AudioThreadWatch
{
public:
    AudioThreadWatch() noexcept;
    ~AudioThreadWatch();
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;

    // Ends the count and says what was seen.
    AudioThreadActivity stop() noexcept;
};

} // namespace quorvel::test
