#pragma once
#include "check/LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kontrola::check {

// An open-addressing hash table from byte strings to stored names. Keys and
// names live in the caller's arena; the table holds only their addresses,
// so an entry costs no allocation of its own.
class ByteKeyTable {
public:
    struct Value {
        const char* name = nullptr;
        std::uint32_t nameSize = 0;
        std::uint32_t order = 0; // when the name was first stored
        std::string_view text() const { return {name, nameSize}; }
    };

    ByteKeyTable();

    static std::uint64_t hash(std::string_view key);

    // The value stored for the key, or nullptr.
    const Value* find(std::string_view key, std::uint64_t hash) const;
    Value* find(std::string_view key, std::uint64_t hash)
    {
        return const_cast<Value*>(std::as_const(*this).find(key, hash));
    }
    // Stores a key not in the table; the key's bytes must outlive the table.
    void insert(std::string_view storedKey, std::uint64_t hash, const Value& value);

    std::size_t size() const { return size_; }
    std::size_t memoryUsed() const { return capacity_ * sizeof(Slot); }

    template <typename F>
    void forEach(F f) const
    {
        const Slot* slots = this->slots();
        for (std::size_t i = 0; i < capacity_; ++i)
            if (const Slot& slot = slots[i]; slot.key)
                f(std::string_view(slot.key, slot.keySize), slot.value);
    }

private:
    // All bits zero is a free slot, as fresh memory has it.
    struct Slot {
        const char* key; // null: free
        std::uint32_t keySize;
        std::uint32_t hash;
        Value value;
    };

    Slot* slots() const { return static_cast<Slot*>(buffer_.data()); }
    void grow();

    LargeBuffer buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace kontrola::check
