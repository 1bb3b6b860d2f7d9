#include "check/match/KeyGroups.h"

#include "engine/Error.h"

#include <cstring>
#include <utility>

namespace kontrola::check::match {

namespace {

// A group: its number, its key's size, its text's size (`textIsKey` when
// the text is the key itself, stored once), a word of padding, the key,
// the text.
constexpr std::size_t headerSize = 16;
constexpr std::uint32_t textIsKey = 0xFFFFFFFFu;

struct Header {
    std::uint32_t number;
    std::uint32_t keySize;
    std::uint32_t textSize;
    std::uint32_t unused;
};

} // namespace

KeyGroups::KeyGroups() : slotBuffer_(1024 * sizeof(Slot)), capacity_(1024) {}

KeyGroups::Group KeyGroups::see(std::string_view key, std::uint64_t hash, std::string_view text)
{
    const std::size_t mask = capacity_ - 1;
    const auto shortHash = static_cast<std::uint32_t>(hash);
    Slot* slots = this->slots();
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        const Slot slot = slots[i];
        if (slot.ref == 0)
            break;
        if (slot.hash != shortHash)
            continue;
        const char* stored = arena_.at(slot.ref);
        Header header;
        std::memcpy(&header, stored, headerSize);
        const char* storedKey = stored + headerSize;
        if (header.keySize != key.size() || (!key.empty() && std::memcmp(storedKey, key.data(), key.size()) != 0))
            continue;
        const std::string_view storedText = header.textSize == textIsKey
            ? std::string_view(storedKey, header.keySize)
            : std::string_view(storedKey + header.keySize, header.textSize);
        return {storedText, header.number, false};
    }

    const bool sameText = text.data() == key.data() && text.size() == key.size();
    if (key.size() >= textIsKey || text.size() >= textIsKey || key.size() + text.size() >= textIsKey)
        throw engine::Error("A subject name is too long");
    std::uint32_t ref = 0;
    char* room = arena_.allocate(headerSize + key.size() + (sameText ? 0 : text.size()), ref);
    const Header header{count_, static_cast<std::uint32_t>(key.size()),
        sameText ? textIsKey : static_cast<std::uint32_t>(text.size()), 0};
    std::memcpy(room, &header, headerSize);
    if (!key.empty())
        std::memcpy(room + headerSize, key.data(), key.size());
    if (!sameText && !text.empty())
        std::memcpy(room + headerSize + key.size(), text.data(), text.size());
    slots[i] = Slot{shortHash, ref};
    const Group group{sameText ? std::string_view(room + headerSize, key.size())
                               : std::string_view(room + headerSize + key.size(), text.size()),
        count_++, true};
    if (std::size_t{count_} * 4 > capacity_ * 3)
        grow();
    return group;
}

void KeyGroups::grow()
{
    LargeBuffer old = std::exchange(slotBuffer_, LargeBuffer(capacity_ * 2 * sizeof(Slot)));
    const std::size_t oldCapacity = std::exchange(capacity_, capacity_ * 2);
    const Slot* oldSlots = static_cast<const Slot*>(old.data());
    Slot* slots = this->slots();
    const std::size_t mask = capacity_ - 1;
    for (std::size_t j = 0; j < oldCapacity; ++j) {
        const Slot& slot = oldSlots[j];
        if (slot.ref == 0)
            continue;
        // The 32 bits kept index tables of up to 2^32 slots.
        std::size_t i = slot.hash & mask;
        while (slots[i].ref != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
}

} // namespace kontrola::check::match
