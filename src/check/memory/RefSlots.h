#pragma once
#include "check/memory/LargeBuffer.h"

#include <cstddef>
#include <cstdint>

namespace kontrola::check {

// An open-addressing hash table of 8-byte slots: 32 bits of an entry's
// hash and its ref in a RefArena (0 for a free slot, as fresh memory has
// it). What an entry holds and when two are equal is its owner's business;
// the table only finds the slots of a hash and makes room.
class RefSlots {
public:
    RefSlots();

    // The ref of the first entry from `hash`'s home slot on that has the
    // hash's 32 bits and `matches(ref)`, or 0.
    template <typename Matches>
    std::uint32_t find(std::uint64_t hash, Matches matches) const
    {
        const std::size_t mask = capacity_ - 1;
        const auto shortHash = static_cast<std::uint32_t>(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots()[i];
            if (slot.ref == 0)
                return 0;
            if (slot.hash == shortHash && matches(slot.ref))
                return slot.ref;
        }
    }
    // The ref of the first of the hash's first few slots with its 32 bits,
    // or 0: what a lookup most likely reads next, to fetch early.
    std::uint32_t likelyRef(std::uint64_t hash) const
    {
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = hash & mask, probes = 0; probes < 4 && slots()[i].ref != 0; i = (i + 1) & mask, ++probes)
            if (slots()[i].hash == static_cast<std::uint32_t>(hash))
                return slots()[i].ref;
        return 0;
    }
    // Empties the table, its memory given back to the system (see
    // LargeBuffer::giveBack).
    void giveBack();
    // Stores a ref for a hash; the table grows at three quarters full.
    void insert(std::uint64_t hash, std::uint32_t ref);
    // Inlined always: a call to it looks free of effects, and GCC drops such
    // a call before inlining it where it is reached through other inline
    // functions (FingerprintGroups::prefetch), prefetch and all.
    [[gnu::always_inline]] void prefetch(std::uint64_t hash) const { __builtin_prefetch(slots() + (hash & (capacity_ - 1))); }

    template <typename F>
    void forEachRef(F f) const
    {
        for (std::size_t i = 0; i < capacity_; ++i)
            if (const std::uint32_t ref = slots()[i].ref; ref != 0)
                f(ref);
    }

    std::size_t size() const { return size_; }
    std::size_t memoryUsed() const { return capacity_ * sizeof(Slot); }

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t ref;
    };

    Slot* slots() const { return static_cast<Slot*>(buffer_.data()); }
    void grow();

    LargeBuffer buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace kontrola::check
