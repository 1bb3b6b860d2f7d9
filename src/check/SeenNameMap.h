#pragma once
#include "check/KeyCollator.h"
#include "check/SeenNames.h"
#include "check/StringArena.h"

#include <cstdint>
#include <vector>

namespace kontrola::check {

// The seen-names list as a hash table keyed by the ICU sort key: equal keys
// have equal sort keys, so the entry found is the first one a walk from the
// start would match, and a lookup costs the same however many names were seen.
// Sort keys and first names live in an arena, the table holds only offsets.
class SeenNameMap : public SeenNames {
public:
    explicit SeenNameMap(KeyCollator& collator);

    std::string_view firstNameFor(std::string_view name) override;

    std::size_t size() const { return size_; }
    // Bytes held (table and arena), for the bench's memory figures.
    std::size_t memoryUsed() const;

private:
    struct Slot {
        std::uint64_t hash = 0;
        const char* data = nullptr; // sort key followed by the first name; null when free
        std::uint32_t keySize = 0;
        std::uint32_t nameSize = 0;
    };

    void grow();

    KeyCollator& collator_;
    StringArena arena_;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace kontrola::check
