#pragma once
#include "check/exact/ByteKeyTable.h"
#include "check/memory/RefArena.h"
#include "check/memory/RefSlots.h"

#include <cstdint>
#include <string_view>

namespace kontrola::check::match {

// Groups by key text: for each distinct key, a text stored with it (the
// first name read with it, or the key itself), a word the caller tags it
// with, and its number, counted from 0 in the order keys came. An
// open-addressing hash table of 8-byte slots (32 bits of the hash, the
// group's ref in the arena), so a look-up costs the same however many keys
// were seen and a group takes little fresh memory.
class KeyGroups {
public:
    struct Group {
        std::string_view text;
        std::string_view key;
        std::uint32_t number = 0;
        std::uint32_t tag = 0;
        std::uint32_t ref = 0; // names the group for at()
        bool added = false; // the key was new, its group made by this call
    };

    // The group of `key`; a new one holding `text` and `tag` when there is none.
    Group see(std::string_view key, std::string_view text) { return see(key, ByteKeyTable::hash(key), text); }
    // The same with the key's hash (ByteKeyTable::hash) at hand.
    Group see(std::string_view key, std::uint64_t hash, std::string_view text, std::uint32_t tag = 0);
    // The group of `key` when there is one, without making one.
    bool find(std::string_view key, std::uint64_t hash, Group& group) const;
    // The group a Group::ref names (`added` false). Safe from several
    // threads at once while no thread calls see().
    Group at(std::uint32_t ref) const;
    // Asks for the slot where a look-up of `hash` starts.
    [[gnu::always_inline]] void prefetch(std::uint64_t hash) const { slots_.prefetch(hash); }
    // Once that slot has come: asks for the group a look-up that finds the
    // key most likely reads.
    [[gnu::always_inline]] void prefetchEntry(std::uint64_t hash) const
    {
        if (const std::uint32_t ref = slots_.likelyRef(hash))
            __builtin_prefetch(arena_.at(ref));
    }

    // Frees the look-up table: from now on only at() may be called (see()
    // and find() throw), as when every key has been seen.
    void stopSeeing();

    std::uint32_t size() const { return count_; }
    std::size_t memoryUsed() const { return arena_.reserved() + slots_.memoryUsed(); }

private:
    RefArena arena_;
    RefSlots slots_; // refs into arena_
    std::uint32_t count_ = 0;
    bool stopped_ = false;
};

} // namespace kontrola::check::match
