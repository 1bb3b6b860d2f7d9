#pragma once
#include "check/RepeatFinder.h"
#include "check/memory/HugePageAllocator.h"
#include "check/memory/RefArena.h"
#include "check/match/Fingerprint.h"
#include "check/match/FingerprintBatch.h"
#include "check/match/FingerprintGroups.h"
#include "check/match/GroupParts.h"
#include "check/match/NearKeys.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// The shortest word, in characters, that one edit may fall on in similar
// mode, counted in the longer of its two spellings: shorter words, words
// with a digit and Roman numerals must be equal in two names. Generic words
// of a register ("Občina", "Dječji vrtić") make a whole name long while the
// word that tells two subjects apart is short and often a letter from
// another ("Trzin" / "Tržič", "Brzić" / "Brčić", "Ivanec" / "Ivanić").
// Measured with the check bench on the field data (real payees and public
// bodies): with 6, precision at distance 1 was 0.978; with 7, 0.988 at a
// recall of 0.661; with 8, 0.993 at 0.653.
inline constexpr std::size_t similarMinimumWordLength = 7;

// Similar mode: fingerprint groups (see FingerprintGroups), and a name
// within the edit distance of the first name of an earlier group joins
// that group; groups are not closed further, so a chain of names each a
// letter from the next never makes one group. The distance is counted on
// whole words: the words two fingerprints do not share pair up, each pair
// a word of at least the minimum length changed by edits of its letters,
// and everything else (the other words, numbers, legal forms) equal. Since
// a later record can join an earlier group, the repeats are known only at
// the end: finish() reports them, in the order of the repeating records,
// each against its group's first record.
class SimilarFinder final : public RepeatFinder {
public:
    // `apart` (with identity only): records never to share a group.
    SimilarFinder(std::string_view company, bool identity, int distance,
        std::size_t minimumWordLength = similarMinimumWordLength, const KeptApart* apart = nullptr);

    void add(std::string_view name, const RecordIdentity& record, Report& report) override;
    // Fingerprints made on the reading thread.
    std::unique_ptr<NamePreparer> preparer() const override;
    void addMany(std::span<const std::string_view> names, const PreparedNames& prepared, std::uint64_t firstPosition,
        Report& report) override;
    void addIdentified(std::span<const std::string_view> names, std::span<std::vector<KeyValue>> keys,
        std::uint64_t firstPosition, const PreparedNames* prepared, Report& report) override;
    void finish(Report& report) override;

    std::size_t memoryUsed() const;

private:
    // A record: its key's node and its name.
    struct Record {
        std::uint32_t node;
        std::string_view name;
    };
    Record storedRecord(std::size_t r) const;

    // A record whose name has the key `key` (its words the first
    // `wordsSize` bytes), with the hashes of its look-ups.
    void addKey(std::string_view name, std::string_view key, std::size_t wordsSize, std::string_view joined,
        const FingerprintHashes& hashes);

    Fingerprinter fingerprinter_;
    // A batch's fingerprints, those the reading thread left made here.
    BatchFingerprints fingerprints_;
    FingerprintKey key_;
    std::string company_;
    bool identity_;
    int distance_;
    std::size_t minimumWordLength_;
    FingerprintGroups nodes_;
    // The records in order: each one's node, and its name where that is not
    // the name kept with the node (the first read with its fingerprint),
    // as its size and bytes in names_ (ref 0: the node's).
    HugeVector<std::uint32_t> recordNodes_;
    HugeVector<std::uint32_t> recordRefs_;
    RefArena names_;
    std::deque<RecordIdentity> identities_;
    GroupParts parts_;
};

} // namespace kontrola::check::match
