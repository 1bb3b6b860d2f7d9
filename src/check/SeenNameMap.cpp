#include "check/SeenNameMap.h"

#include "engine/Error.h"

#include <cstring>

namespace kontrola::check {

namespace {

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// A fast hash over the bytes, eight at a time.
std::uint64_t hashBytes(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ (size * 0x100000001b3ULL);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < size; ++i, shift += 8)
        tail |= std::uint64_t{bytes[i]} << shift;
    return mix(h ^ tail);
}

} // namespace

SeenNameMap::SeenNameMap(KeyCollator& collator) : collator_(collator), slots_(1024) {}

std::string_view SeenNameMap::firstNameFor(std::string_view name)
{
    const auto key = collator_.sortKey(name);
    const std::uint64_t hash = hashBytes(key.data(), key.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!slot.data) {
            if (key.size() > UINT32_MAX || name.size() > UINT32_MAX)
                throw engine::Error("A subject name is too long");
            // At least one byte, so a stored entry never has a null pointer.
            char* data = arena_.allocate(key.size() + name.size() + 1);
            if (!key.empty())
                std::memcpy(data, key.data(), key.size());
            if (!name.empty())
                std::memcpy(data + key.size(), name.data(), name.size());
            slot = Slot{hash, data, static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(name.size())};
            if (++size_ * 4 > slots_.size() * 3)
                grow();
            return {};
        }
        if (slot.hash == hash && slot.keySize == key.size()
            && (key.empty() || std::memcmp(slot.data, key.data(), key.size()) == 0))
            // The first entry of the key. When its name is empty a walk would
            // add a further entry for the key, which no later lookup could
            // reach ahead of this one; so nothing to add.
            return {slot.data + slot.keySize, slot.nameSize};
    }
}

void SeenNameMap::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.data)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].data)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t SeenNameMap::memoryUsed() const
{
    return slots_.size() * sizeof(Slot) + arena_.reserved();
}

} // namespace kontrola::check
