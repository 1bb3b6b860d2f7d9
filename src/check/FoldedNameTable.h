#pragma once
#include "check/KeyCollator.h"
#include "check/LargeBuffer.h"
#include "check/RefArena.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kontrola::check {

// The seen-names entries by folded form, kept small: checking a large table
// costs mostly the fresh memory its entries take. An entry holds its first
// name and not its folded form as well (a lookup that meets the same hash
// folds the stored name again to compare), and a slot is 8 bytes: 32 bits
// of the hash and where the entry lies.
class FoldedNameTable {
public:
    struct Entry {
        std::string_view name;
        std::uint32_t order = 0;
    };

    explicit FoldedNameTable(const KeyCollator& collator);

    // The entry whose folded form is `folded` (the form of `name`, whose
    // hash is `hash`), if any.
    std::optional<Entry> find(std::string_view name, std::string_view folded, std::uint64_t hash);
    // A new entry for `name`, whose folded form is `folded`.
    Entry insert(std::string_view name, std::string_view folded, std::uint64_t hash, std::uint32_t order);
    // An entry made another way (by sort key), to be found by `folded` from
    // now on too; its name need not fold to it, so the form is kept.
    void insertAlias(std::string_view folded, std::uint64_t hash, std::string_view name, std::uint32_t order);

    void prefetch(std::uint64_t hash) const { __builtin_prefetch(slots() + (hash & (capacity_ - 1))); }
    // Once the slot has arrived: asks for the entry of the first slot of
    // the same hash, which a lookup that finds the name reads.
    void prefetchEntry(std::uint64_t hash) const
    {
        const std::size_t mask = capacity_ - 1;
        const Slot* slots = this->slots();
        for (std::size_t i = hash & mask, probes = 0; probes < 4 && slots[i].ref != 0; i = (i + 1) & mask, ++probes)
            if (slots[i].hash == static_cast<std::uint32_t>(hash)) {
                __builtin_prefetch(arena_.at(slots[i].ref));
                return;
            }
    }

    // Calls f(name, order) for every entry made by insert.
    template <typename F>
    void forEachEntry(F f) const
    {
        for (std::size_t i = 0; i < capacity_; ++i)
            if (const Slot& slot = slots()[i]; slot.ref != 0)
                if (const Stored stored = at(slot.ref); !stored.alias)
                    f(stored.name, stored.order);
    }

    std::size_t size() const { return size_; }
    std::size_t memoryUsed() const { return capacity_ * sizeof(Slot) + arena_.reserved(); }

private:
    // All bits zero is a free slot, as fresh memory has it.
    struct Slot {
        std::uint32_t hash;
        std::uint32_t ref; // in arena_
    };
    struct Stored {
        std::string_view name;
        std::uint32_t order;
        bool alias;
        std::string_view folded; // an alias's form
    };

    Slot* slots() const { return static_cast<Slot*>(slotBuffer_.data()); }
    Stored at(std::uint32_t ref) const;
    bool matches(const Stored& stored, std::string_view name, std::string_view folded);
    void place(std::uint64_t hash, std::uint32_t ref);
    void grow();

    const KeyCollator& collator_;
    LargeBuffer slotBuffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    RefArena arena_;
    std::vector<char> refolded_;
};

} // namespace kontrola::check
