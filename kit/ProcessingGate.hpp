// Keeps the host's reconfiguring calls (VST3's setupProcessing, setActive and terminate,
// CLAP's activate, deactivate and reset) and the audio thread's blocks apart without the audio
// thread ever waiting. The audio thread only marks that a block runs; a reconfiguring call from
// another thread first raises its own mark, then waits for a running block to end. A block that
// starts while the reconfiguration is under way sees the mark and passes through without
// touching the processor. Both formats forbid such calls during processing; hosts that make
// them anyway get a safe answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace quorvel::kit {

class ProcessingGate
{
public:
    // Audio thread, at a block's start. True when the block may use the processor; then
    // leaveBlock must follow. False while a reconfiguration is under way.
    bool enterBlock() noexcept
    {
        fBlockThread.store(currentThread());
        // Both marks are sequentially consistent: of a block start and a reconfiguration
        // start that overlap, at least one sees the other's mark.
        fInBlock.store(true);
        if (fReconfiguring.load())
        {
            fInBlock.store(false, std::memory_order_release);
            return false;
        }
        return true;
    }

    void leaveBlock() noexcept { fInBlock.store(false, std::memory_order_release); }

    // Any other thread. True when the caller may reconfigure; then endReconfiguration must
    // follow. False when waiting is impossible (the call comes from inside a running block,
    // on the audio thread itself) or the block does not end within kLongestWait: the call is
    // refused and nothing has changed.
    bool beginReconfiguration() noexcept
    {
        const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
        // One reconfiguration at a time, whichever threads the host calls from.
        bool expected = false;
        while (!fReconfiguring.compare_exchange_weak(expected, true))
        {
            expected = false;
            if (!pause(deadline))
                return false;
        }
        while (fInBlock.load())
        {
            // The block's thread, stored before its mark, is seen with the mark.
            if (fBlockThread.load() == currentThread() || !pause(deadline))
            {
                endReconfiguration();
                return false;
            }
        }
        return true;
    }

    void endReconfiguration() noexcept { fReconfiguring.store(false, std::memory_order_release); }

private:
    // A block lasts milliseconds; a host whose audio thread stalls for this long is refused
    // rather than waited for without end.
    static constexpr std::chrono::seconds kLongestWait{5};

    static bool pause(std::chrono::steady_clock::time_point deadline) noexcept
    {
        std::this_thread::yield();
        return std::chrono::steady_clock::now() < deadline;
    }

    // The calling thread's identity, read without a system call or an allocation.
    // std::this_thread::get_id goes through the threading library, which on Windows may
    // create a record, with a handle, for a thread it did not start, as a host's audio
    // thread is.
    static uintptr_t currentThread() noexcept;

    std::atomic<bool> fInBlock{false};
    std::atomic<bool> fReconfiguring{false};
    std::atomic<uintptr_t> fBlockThread{0};
};

// Holds a reconfiguration for the length of a scope.
class ReconfigurationScope
{
public:
    explicit ReconfigurationScope(ProcessingGate& gate) noexcept : fGate(gate), fEntered(gate.beginReconfiguration()) {}
    ~ReconfigurationScope()
    {
        if (fEntered)
            fGate.endReconfiguration();
    }
    ReconfigurationScope(const ReconfigurationScope&) = delete;
    ReconfigurationScope& operator=(const ReconfigurationScope&) = delete;

    bool entered() const noexcept { return fEntered; }

private:
    ProcessingGate& fGate;
    bool fEntered;
};

} // namespace quorvel::kit
