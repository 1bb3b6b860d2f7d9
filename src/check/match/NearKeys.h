#pragma once
#include "check/HugePageAllocator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// Finds the pairs of keys within an edit distance of each other without
// comparing every pair (symmetric deletion): each key is filed under every
// text it gives with up to `distance` characters deleted, and two keys
// within the distance always share one of those. Only keys that share one
// are measured. Keys are compared only with keys of the same legal forms.
//
// A filing is 8 bytes: a 32-bit hash of the deleted text and the key's
// number (equal hashes of texts that differ only cost a measurement). The
// filings are made at the end, a slice of the hash range at a time, so no
// more than a few million are held at once however large the table.
class NearKeys {
public:
    // `filingsPerSlice`: filings held at once (64 MB, and as much again to
    // sort them, by default: a table of a million names stays within 400 MB,
    // and is filed in three slices).
    // `filingsAtOnce`: up to this many filings (192 MB by default) are all
    // made in one pass into buckets by hash; more go by slices.
    explicit NearKeys(int distance, std::size_t filingsPerSlice = 8u << 20, std::size_t filingsAtOnce = 24u << 20);

    // Key `node`: its words and legal forms as UTF-8, which must stay valid
    // until forEachNearPair has run.
    void add(std::uint32_t node, std::string_view words, std::string_view forms);

    // Calls `near` for each pair of keys within the distance, unless
    // `joined` says the two are already in one group. Run once, at the end.
    void forEachNearPair(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);

private:
    struct Key {
        std::uint32_t node;
        std::uint32_t wordsSize;
        const char* words;
        std::string_view forms;
    };

    // False, having called nothing, where a bucket overflowed.
    bool nearPairsAtOnce(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<bool(std::uint32_t, std::uint32_t)>& measure,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);
    // Files `key` under its deleted texts whose hash falls in `slice`.
    void file(const Key& key, std::uint32_t slice);
    void fileDeletionsSlowly(std::uint32_t node, std::u32string& text, std::size_t from, int left,
        std::uint64_t formsHash);
    void keep(std::uint32_t node, std::uint64_t hash);

    int distance_;
    std::size_t filingsPerSlice_;
    std::size_t filingsAtOnce_;
    std::vector<Key> keys_;
    std::size_t filingsTotal_ = 0;
    std::uint32_t slices_ = 1;
    std::uint32_t slice_ = 0;
    using Filings = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;
    Filings filings_; // hash << 32 | node; the first filingCount_ kept
    std::size_t filingCount_ = 0;
    // Filing at once: filings_ as 256 buckets of bucketRoom_ each.
    bool bucketed_ = false;
    std::size_t bucketRoom_ = 0;
    std::size_t bucketCount_[256] = {};
    bool overflow_ = false;
    std::u32string text_, other_;
};

} // namespace kontrola::check::match
