#include "check/match/KeyGroups.h"

#include "engine/Error.h"

#include <cstring>
#include <limits>
#include <new>

namespace kontrola::check::match {

KeyGroups::Group KeyGroups::see(std::string_view key, std::string_view text)
{
    const std::uint64_t hash = ByteKeyTable::hash(key);
    if (const SeenEntry* entry = table_.find(key, hash))
        return {entry->text(), entry->order, false};
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw engine::Error("A subject name is too long");
    // The entry and its text side by side.
    char* room = arena_.allocate(sizeof(SeenEntry) + text.size());
    char* stored = room + sizeof(SeenEntry);
    if (!text.empty())
        std::memcpy(stored, text.data(), text.size());
    SeenEntry* entry = new (room) SeenEntry{stored, static_cast<std::uint32_t>(text.size()), count_++};
    table_.insert(key, hash, entry);
    return {entry->text(), entry->order, true};
}

} // namespace kontrola::check::match
