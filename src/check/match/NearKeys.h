#pragma once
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
// number. Equal hashes of texts that differ only cost a measurement.
class NearKeys {
public:
    explicit NearKeys(int distance);

    // Files key `node` (its words as characters, its legal forms as text).
    void add(std::uint32_t node, std::u32string_view words, std::string_view forms);

    // Calls `near` for each pair of filed keys within the distance, unless
    // `joined` says the two are already in one group. Run once, at the end.
    void forEachNearPair(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);

    std::size_t memoryUsed() const;

private:
    void fileDeletions(std::uint32_t node, std::u32string_view words, std::uint64_t formsHash);
    void fileDeletionsSlowly(std::uint32_t node, std::u32string& text, std::size_t from, int left,
        std::uint64_t formsHash);
    void file(std::uint32_t node, std::uint64_t hash);
    std::u32string_view wordsOf(std::uint32_t node) const;

    int distance_;
    std::vector<std::uint64_t> filings_; // hash << 32 | node
    std::size_t nodeFilingsStart_ = 0;
    // Each filed key's characters, back to back, and where each starts.
    std::u32string characters_;
    std::vector<std::uint64_t> starts_; // start << 32 | length, by node
};

} // namespace kontrola::check::match
