#pragma once
#include "check/match/WordEdits.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// At distance 2, the longest key filed by its deleted texts; longer ones
// are filed by segments (see NearKeys). Segments cost less from about 50
// characters on ordinary names, but keys that share most of their text
// (a long common phrase and a short part of their own) all share segments,
// and every pair of them is measured: 20,000 such keys of 77 characters
// took minutes, against 2.3 s by deletions. Deletions never measure such
// pairs, so they are kept for every name a register field holds (255
// characters); segments bound the work of longer keys.
inline constexpr std::size_t nearKeysDeletionsUpTo = 255;

// Finds the pairs of keys within an edit distance of each other without
// comparing every pair (symmetric deletion): each key is filed under every
// text it gives with up to `distance` characters deleted, and two keys
// within the distance always share one of those. Only keys that share one
// are measured. Keys are compared only with keys of the same legal forms.
//
// A filing is 8 bytes: a 32-bit hash of the deleted text and the key's
// number (equal hashes of texts that differ only cost a measurement). The
// filings are made at the end, on up to `threads` threads: all at once
// when they fit, else in passes over the keys, each keeping the filings of
// a range of hashes, so no more than a few million are held at once
// however large the table. Where texts are shared by so many keys that
// their filings overflow the room of their range, a slice of the hash
// range at a time on one thread instead.
//
// At distance 2 a key of n characters gives n(n + 1)/2 + 1 deleted texts,
// so a long key is filed by segments instead: cut into four, of which two
// edits leave two whole in any key within the distance, each a few places
// from where it was. A long key is filed under each pair of its segments
// and looks up the pairs of texts where two segments of a key of its
// length or up to two shorter would lie: 102 filings whatever its length.
// Under a word rule, whose misspelt word may move among the others of a
// sorted key, the segments are six groups of its words instead, each word
// in the group its hash gives (30 filings).
class NearKeys {
public:
    // A key's words and legal forms, as UTF-8.
    struct KeyText {
        std::string_view words;
        std::string_view forms;
    };
    // The text of the key with a number; called from several threads at once.
    using KeyTexts = std::function<KeyText(std::uint32_t node)>;

    // `filingsPerSlice`: filings a slice holds (64 MB, and as much again to
    // sort them, by default).
    // `filingsAtOnce`: filings a pass holds, in buckets by hash (192 MB by
    // default, and an eighth more); 0 for slices always.
    // `deletionsUpTo`: at distance 2, the longest key filed by deletions;
    // keys from one shorter on are filed by segments, so a pair of keys
    // within the distance always has both filed by one way or the other.
    explicit NearKeys(int distance, std::size_t filingsPerSlice = 8u << 20, std::size_t filingsAtOnce = 24u << 20,
        unsigned threads = 2, std::size_t deletionsUpTo = nearKeysDeletionsUpTo);

    // From now on forEachNearPair calls `near` for every pair of keys within
    // the distance but those `joined` rules out (some pairs more than once,
    // when keys are filed by segments as well), and calls `joined` from
    // several threads at once: it may only read.
    void reportEveryPair() { everyPair_ = true; }

    // From now on keys are filed only under the deletions similar mode's
    // edits need (see WordRule): within words (blanks apart), one in a word
    // of `rule.minimumLength` characters or more, two in one word only in
    // a word of `rule.minimumLength + rule.longerPerEdit` or more. A pair
    // within the distance whose edits the rule refuses may go unfound;
    // every pair the rule allows is found, with far fewer filings when
    // words are long. Call before add().
    void deleteOnlyAsWordsAllow(const WordRule& rule) { wordRule_ = rule; }

    // Key `node`, whose words are `characters` characters long; with a
    // word rule, `words` are its words, as KeyText has them.
    void add(std::uint32_t node, std::size_t characters, std::string_view words = {});

    // Calls `near` for pairs of keys within the distance, enough of them to
    // join every key with all within the distance of it, unless `joined`
    // says the two are already in one group. Run once, at the end, on this
    // thread; `texts` gives the keys' texts.
    void forEachNearPair(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);

    // The filings the keys added make, and the most held at once by the
    // last forEachNearPair.
    std::size_t filings() const { return filingsTotal_ + segmentFilingsTotal_; }
    std::size_t mostFilingsHeld() const { return mostFilingsHeld_; }
    // Pairs of keys whose distance the last forEachNearPair measured.
    std::size_t measured() const { return measured_; }

private:
    // False, having called nothing, where a bucket overflowed.
    bool nearPairsAtOnce(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);
    void nearPairsBySlices(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);
    void nearPairsBySegments(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
        const std::function<void(std::uint32_t, std::uint32_t)>& near);

    const WordRule* wordRule() const { return wordRule_ ? &*wordRule_ : nullptr; }

    int distance_;
    std::size_t filingsPerSlice_;
    std::size_t filingsAtOnce_;
    unsigned threads_;
    std::vector<std::uint32_t> nodes_;
    std::vector<std::uint32_t> filingCounts_; // each key's
    std::size_t filingsTotal_ = 0;
    std::size_t deletionsUpTo_;
    std::vector<std::uint32_t> segmentNodes_; // keys filed by segments
    std::size_t segmentFilingsTotal_ = 0;
    std::size_t mostFilingsHeld_ = 0;
    std::size_t measured_ = 0;
    bool everyPair_ = false;
    std::optional<WordRule> wordRule_;
};

} // namespace kontrola::check::match
