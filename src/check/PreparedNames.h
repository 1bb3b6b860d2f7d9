#pragma once
#include <memory>
#include <span>
#include <string_view>

namespace kontrola::check {

// What a finder works out for a batch of names that needs none of its
// state: folded forms, fingerprints, their hashes. When a check reads
// ahead, the reading thread prepares each batch while the finder looks up
// the one before, so both processors share the keying.
class PreparedNames {
public:
    virtual ~PreparedNames() = default;
};

// Prepares batches for one finder. Made on the finder's thread, then used
// by one other thread only: it may keep caches of its own, and reads only
// what the finder never changes.
class NamePreparer {
public:
    virtual ~NamePreparer() = default;
    // A holder for one batch's work, filled by prepare and read by the finder.
    virtual std::unique_ptr<PreparedNames> newBatch() const = 0;
    // Prepares `names`, the first names of a batch (perhaps all, perhaps
    // none): the finder prepares the others itself.
    virtual void prepare(std::span<const std::string_view> names, PreparedNames& batch) = 0;
};

} // namespace kontrola::check
