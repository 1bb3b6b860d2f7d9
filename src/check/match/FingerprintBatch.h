#pragma once
#include "check/exact/ByteKeyTable.h"
#include "check/PreparedNames.h"
#include "check/match/Fingerprint.h"
#include "check/match/FingerprintGroups.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// The fingerprints of a batch of names, made on the reading thread.
class FingerprintBatch final : public PreparedNames {
public:
    struct Item {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        std::uint32_t wordsSize = 0;
        std::uint32_t joinedSize = 0; // the joined key's, after the key
        bool made = false; // false for a name that folds to nothing
        FingerprintHashes hashes;
    };

    std::string_view key(std::size_t i) const { return std::string_view(text).substr(items[i].start, items[i].size); }
    std::string_view joined(std::size_t i) const
    {
        return std::string_view(text).substr(items[i].start + items[i].size, items[i].joinedSize);
    }

    std::string text;
    std::vector<Item> items;
};

// Makes fingerprints with a fingerprinter of its own, so its caches are
// its own thread's.
class FingerprintPreparer final : public NamePreparer {
public:
    std::unique_ptr<PreparedNames> newBatch() const override { return std::make_unique<FingerprintBatch>(); }
    void prepare(std::span<const std::string_view> names, PreparedNames& batch) override;

private:
    Fingerprinter fingerprinter_;
};

// A finder's walk through a batch's fingerprints in order, whichever thread
// made them: those the reading thread left are made here.
class BatchFingerprints {
public:
    // Calls visit(j, key, wordsSize, joined, hashes) for each name j that
    // has a fingerprint, in order, having asked `groups` for the slots its
    // look-ups read a few names before, and for the entry half-way; false,
    // calling nothing, when `prepared` holds no fingerprints of these names.
    template <typename Visit>
    bool forEach(std::span<const std::string_view> names, const PreparedNames& prepared,
        const FingerprintGroups& groups, Visit visit)
    {
        const auto* batch = dynamic_cast<const FingerprintBatch*>(&prepared);
        if (!batch || batch->items.size() > names.size())
            return false;
        const std::size_t first = batch->items.size();
        if (first < names.size()) {
            if (!preparer_)
                preparer_ = std::make_unique<FingerprintPreparer>();
            preparer_->prepare(names.subspan(first), own_);
        }
        auto itemOf = [&](std::size_t j) -> std::pair<const FingerprintBatch*, std::size_t> {
            return j < first ? std::pair(batch, j) : std::pair(&own_, j - first);
        };
        constexpr std::size_t lookahead = 16;
        const std::size_t n = names.size();
        for (std::size_t i = 0; i < n + lookahead; ++i) {
            if (i >= lookahead) {
                const std::size_t j = i - lookahead;
                if (const auto [in, at] = itemOf(j); in->items[at].made) {
                    const FingerprintBatch::Item& item = in->items[at];
                    visit(j, in->key(at), std::size_t{item.wordsSize}, in->joined(at), item.hashes);
                }
            }
            if (i >= lookahead / 2 && i - lookahead / 2 < n)
                if (const auto [in, at] = itemOf(i - lookahead / 2); in->items[at].made)
                    groups.prefetchEntry(in->items[at].hashes);
            if (i >= n)
                continue;
            if (const auto [in, at] = itemOf(i); in->items[at].made) {
                const FingerprintBatch::Item& item = in->items[at];
                groups.prefetch(item.wordsSize, item.size, item.joinedSize > 0, item.hashes);
            }
        }
        return true;
    }

private:
    std::unique_ptr<FingerprintPreparer> preparer_; // made when first needed
    FingerprintBatch own_;
};

} // namespace kontrola::check::match
