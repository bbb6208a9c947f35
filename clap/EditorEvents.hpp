// The editor's gestures and values on their way to the host. The editor runs on the main
// thread, and CLAP lets a plug-in hand the host events only from process() or flush(): the
// editor's thread pushes, that one call pops. One producer, one consumer, no lock, fixed
// capacity, nothing allocated.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvel::clap {

struct EditorEvent
{
    enum Kind : uint8_t { kBegin, kValue, kEnd };
    Kind kind;
    uint32_t index;
    float value;  // for kValue
};

class EditorEventQueue
{
public:
    // False when full: a host that stops calling process() and flush() for a long drag
    // loses the newest values, never a slot it reads.
    bool push(const EditorEvent& event) noexcept
    {
        const uint32_t write = fWrite.load(std::memory_order_relaxed);
        const uint32_t next = (write + 1) % kCapacity;
        if (next == fRead.load(std::memory_order_acquire))
            return false;
        fEvents[write] = event;
        fWrite.store(next, std::memory_order_release);
        return true;
    }

    bool pop(EditorEvent& event) noexcept
    {
        const uint32_t read = fRead.load(std::memory_order_relaxed);
        if (read == fWrite.load(std::memory_order_acquire))
            return false;
        event = fEvents[read];
        fRead.store((read + 1) % kCapacity, std::memory_order_release);
        return true;
    }

    // Room for a gesture's begin and end is kept: a value is refused when only two slots remain.
    bool hasRoomForValue() const noexcept
    {
        const uint32_t write = fWrite.load(std::memory_order_relaxed);
        const uint32_t read = fRead.load(std::memory_order_acquire);
        const uint32_t used = (write + kCapacity - read) % kCapacity;
        return used + 3 < kCapacity;
    }

private:
    static constexpr uint32_t kCapacity = 1024;
    EditorEvent fEvents[kCapacity] = {};
    std::atomic<uint32_t> fWrite{0};
    std::atomic<uint32_t> fRead{0};
};

} // namespace quorvel::clap
