#include "check/SeenNameMap.h"

#include "engine/Error.h"

#include <cstring>
#include <limits>

namespace kontrola::check {

SeenNameMap::SeenNameMap(KeyCollator& collator) : collator_(collator) {}

ByteKeyTable::Value SeenNameMap::storeName(std::string_view name)
{
    if (name.size() > std::numeric_limits<std::uint32_t>::max())
        throw engine::Error("A subject name is too long");
    const std::string_view stored = arena_.store(name);
    return {stored.data(), static_cast<std::uint32_t>(stored.size()), entries_++};
}

std::string_view SeenNameMap::storeKey(std::span<const std::uint8_t> key)
{
    return arena_.store(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

std::string_view SeenNameMap::storeKey(std::string_view key)
{
    return arena_.store(key);
}

std::string_view SeenNameMap::firstNameFor(std::string_view name)
{
    if (collator_.fold(name, folded_)) {
        const std::uint64_t hash = ByteKeyTable::hash(folded_);
        if (const auto* found = byFolded_.find(folded_, hash))
            return found->text();
        if (!sortKeys_) {
            byFolded_.insert(storeKey(std::string_view(folded_)), hash, storeName(name));
            return {};
        }
        // An entry made by a name that does not fold may have this key.
        return bySortKey(name, &folded_);
    }
    if (!sortKeys_)
        startSortKeys();
    return bySortKey(name, nullptr);
}

std::string_view SeenNameMap::bySortKey(std::string_view name, const std::string* folded)
{
    const auto key = collator_.sortKey(name);
    const std::string_view keyBytes(reinterpret_cast<const char*>(key.data()), key.size());
    const std::uint64_t hash = ByteKeyTable::hash(keyBytes);
    const ByteKeyTable::Value* found = bySortKey_.find(keyBytes, hash);
    ByteKeyTable::Value value;
    if (found) {
        value = *found;
    } else {
        value = storeName(name);
        bySortKey_.insert(storeKey(key), hash, value);
    }
    // Remembered by its folded form too, so the next such name is found cheaply.
    if (folded)
        byFolded_.insert(storeKey(std::string_view(*folded)), ByteKeyTable::hash(*folded), value);
    return found ? found->text() : std::string_view();
}

void SeenNameMap::startSortKeys()
{
    sortKeys_ = true;
    // A folded form has the same sort key as the names folded to it. Two
    // folded forms never share a sort key; should they, the earlier entry
    // wins, as in a walk.
    byFolded_.forEach([this](std::string_view folded, const ByteKeyTable::Value& value) {
        const auto key = collator_.sortKey(folded);
        const std::string_view keyBytes(reinterpret_cast<const char*>(key.data()), key.size());
        const std::uint64_t hash = ByteKeyTable::hash(keyBytes);
        if (auto* found = bySortKey_.find(keyBytes, hash)) {
            if (found->order > value.order)
                *found = value;
            return;
        }
        bySortKey_.insert(storeKey(key), hash, value);
    });
}

std::size_t SeenNameMap::memoryUsed() const
{
    return byFolded_.memoryUsed() + bySortKey_.memoryUsed() + arena_.reserved();
}

} // namespace kontrola::check
