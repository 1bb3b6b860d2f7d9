#pragma once
#include "check/ByteKeyTable.h"
#include "check/StringArena.h"

#include <cstdint>
#include <string_view>

namespace kontrola::check::match {

// Groups by key text: for each distinct key, a text stored with it (the
// first name read with it, or the key itself) and its number, counted from
// 0 in the order keys came. The seen-names hash table's own table, so a
// look-up costs the same however many keys were seen.
class KeyGroups {
public:
    struct Group {
        std::string_view text;
        std::uint32_t number = 0;
        bool added = false; // the key was new, its group made by this call
    };

    // The group of `key`; a new one holding `text` when there is none.
    Group see(std::string_view key, std::string_view text);

    std::uint32_t size() const { return count_; }
    std::size_t memoryUsed() const { return arena_.reserved() + table_.memoryUsed(); }

    // Stores a text for as long as the groups live.
    std::string_view store(std::string_view text) { return arena_.store(text); }

private:
    StringArena arena_;
    ByteKeyTable table_{arena_};
    std::uint32_t count_ = 0;
};

} // namespace kontrola::check::match
