// Small helpers for the COM-style objects that hosts talk to: one interface slot per
// interface (a pointer to its method table followed by the owning object), reference
// counting, and the UTF-16 texts VST3 uses.
#pragma once

#include "travesty/base.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel::vst3 {

// What a host holds is a pointer to `table`; the methods get that pointer as self.
template <class Owner, class Table>
struct InterfaceSlot
{
    const Table* table;
    Owner* owner;

    static Owner* from(void* self) noexcept { return static_cast<InterfaceSlot*>(self)->owner; }
};

// The three methods every interface starts with, forwarded to the slot's owner, which
// answers queryInterface for all its interfaces and keeps one reference count.
template <class Slot>
inline constexpr v3_funknown kUnknownOf = {
    .query_interface = [](void* self, const v3_tuid iid, void** object) -> v3_result {
        return Slot::from(self)->queryInterface(iid, object);
    },
    .ref = [](void* self) -> uint32_t { return Slot::from(self)->ref(); },
    .unref = [](void* self) -> uint32_t { return Slot::from(self)->unref(); },
};

// A null identifier names no interface and no class: hosts that pass one get an error
// from the caller, never a read through it.
inline bool sameTuid(const v3_tuid a, const v3_tuid b) noexcept
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

// A reference count that deletes its owner when it drops to zero.
class RefCount
{
public:
    uint32_t ref() noexcept { return fCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // True when this was the last reference.
    bool unref(uint32_t& remaining) noexcept
    {
        remaining = fCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        return remaining == 0;
    }

private:
    std::atomic<uint32_t> fCount{1};
};

// Copies ASCII or UTF-8 bytes below 0x80 into a NUL-terminated UTF-16 field; other bytes
// become '?', since every text of this plug-in is plain ASCII.
inline void copyToUtf16(int16_t* target, const char* source, size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    size_t i = 0;
    if (source != nullptr)
        for (; i + 1 < capacity && source[i] != '\0'; ++i)
        {
            const auto byte = static_cast<unsigned char>(source[i]);
            target[i] = static_cast<int16_t>(byte < 0x80 ? byte : '?');
        }
    target[i] = 0;
}

// Copies a UTF-16 text into ASCII; characters outside ASCII become '?'. Stops at the first
// NUL or at capacity.
inline void copyFromUtf16(char* target, const int16_t* source, size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    size_t i = 0;
    if (source != nullptr)
        for (; i + 1 < capacity && source[i] != 0; ++i)
        {
            const auto unit = static_cast<uint16_t>(source[i]);
            target[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
        }
    target[i] = '\0';
}

inline void copyText(char* target, const char* source, size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    std::strncpy(target, source, capacity - 1);
    target[capacity - 1] = '\0';
}

} // namespace quorvel::vst3
