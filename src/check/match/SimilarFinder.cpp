/*
 * Keeps the records whose names give a fingerprint and, once the last is in, reports those that
 * repeat an earlier record of the same or a similar fingerprint. The ways in, one name or a batch,
 * meet in addKey, which files the key in nodes_ and adds one entry each to recordNodes_ and
 * recordRefs_. With identity on, identities_ grows in step, so one index r reads all three.
 * Nothing is reported before finish, which joins the nodes into groups and walks the records in
 * order.
 */
#include "check/match/SimilarFinder.h"

#include "check/match/FingerprintBatch.h"
#include "check/match/SimilarGroups.h"

#include <cstring>
#include <thread>

namespace kontrola::check::match {

namespace {

// Two edits in one word: only in a word this much longer than one edit
// needs. Measured on the field data: with 3, distance 2 finds no more than
// distance 1; with 2 it finds a few more, all right.
constexpr std::size_t twoEditsLonger = 2;

} // namespace

// The records to keep apart reach parts_ only with identity on, as without it there are no
// identities to tell them by.
SimilarFinder::SimilarFinder(std::string_view company, bool identity, int distance, std::size_t minimumWordLength,
    const KeptApart* apart)
    : company_(company), identity_(identity), distance_(distance), minimumWordLength_(minimumWordLength),
      parts_(identity ? apart : nullptr, company)
{
}

SimilarFinder::Record SimilarFinder::storedRecord(std::size_t r) const
{
    const std::uint32_t node = recordNodes_[r];
    const std::uint32_t ref = recordRefs_[r];
    // Ref 0 stands for the node's own text, so the arena must not give 0 for a stored name.
    if (ref == 0)
        return {node, nodes_.node(node).text};
    const char* stored = names_.at(ref);
    std::uint32_t size = 0;
    std::memcpy(&size, stored, sizeof size);
    return {node, std::string_view(stored + sizeof size, size)};
}

void SimilarFinder::addKey(std::string_view name, std::string_view key, std::size_t wordsSize, std::string_view joined,
    const FingerprintHashes& hashes)
{
    const FingerprintGroups::Seen seen = nodes_.see(key, wordsSize, joined, hashes, name);
    recordNodes_.push_back(seen.node);
    // Most records are the first of their fingerprint, or spell it alike.
    if (seen.added || seen.text == name) {
        recordRefs_.push_back(0);
        return;
    }
    std::uint32_t ref = 0; // a name too long for a block fails here, with the arena's message
    // Four bytes of size, then the name: "Trzin" takes 9 bytes. storedRecord reads the same
    // layout.
    char* room = names_.allocate(4 + name.size(), ref);
    const auto size = static_cast<std::uint32_t>(name.size());
    std::memcpy(room, &size, sizeof size);
    // An empty view may have a null pointer, which memcpy must not be given even for no bytes.
    if (!name.empty())
        std::memcpy(room + sizeof size, name.data(), name.size());
    recordRefs_.push_back(ref);
}

void SimilarFinder::add(std::string_view name, const RecordIdentity& record, Report&)
{
    // A name without a key leaves no entry at all, its identity included, so r counts kept records
    // and not positions in the table.
    if (!fingerprinter_.make(name, key_))
        return;
    addKey(name, key_.text, key_.wordsSize, key_.joined, FingerprintHashes::of(key_.text, key_.wordsSize, key_.joined));
    if (identity_)
        identities_.push_back(record);
}

std::unique_ptr<NamePreparer> SimilarFinder::preparer() const
{
    return std::make_unique<FingerprintPreparer>();
}

void SimilarFinder::addMany(std::span<const std::string_view> names, const PreparedNames& prepared,
    std::uint64_t firstPosition, Report& report)
{
    // With identity on, this walk would leave identities_ behind, so the base class takes the
    // names. It takes them too when forEach returns false, which must therefore mean that no name
    // was added, or some would be entered twice.
    const bool walked = !identity_
        && fingerprints_.forEach(names, prepared, nodes_,
            [&](std::size_t j, std::string_view key, std::size_t wordsSize, std::string_view joined,
                const FingerprintHashes& hashes) { addKey(names[j], key, wordsSize, joined, hashes); });
    if (!walked)
        RepeatFinder::addMany(names, firstPosition, report);
}

void SimilarFinder::addIdentified(std::span<const std::string_view> names, std::span<std::vector<KeyValue>> keys,
    std::uint64_t firstPosition, const PreparedNames* prepared, Report& report)
{
    const bool walked = prepared
        && fingerprints_.forEach(names, *prepared, nodes_,
            [&](std::size_t j, std::string_view key, std::size_t wordsSize, std::string_view joined,
                const FingerprintHashes& hashes) {
                addKey(names[j], key, wordsSize, joined, hashes);
                // The key values are moved out of the caller's batch; j is the name's place in it,
                // so with firstPosition 1000 the name at j = 3 gets position 1003.
                if (identity_)
                    identities_.push_back(RecordIdentity{firstPosition + j, std::move(keys[j])});
            });
    if (!walked)
        RepeatFinder::addIdentified(names, keys, firstPosition, prepared, report);
}

void SimilarFinder::finish(Report& report)
{
    nodes_.stopSeeing(); // no name comes any more
    // Gives for each node the node that heads its group. With a minimum word length of 7, two
    // edits in one word need 9 characters. An unknown processor count reads as 0 and gives one
    // thread.
    const HugeVector<std::uint32_t> similar =
        similarGroups(nodes_, distance_, {minimumWordLength_, twoEditsLonger},
            std::thread::hardware_concurrency() > 1 ? 2 : 1);
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    HugeVector<std::uint32_t> firstRecord(nodes_.size(), none);
    // If node 2 joined node 0, records of nodes 0, 1, 2, 0 have heads 0, 1, 0, 0: the third and
    // fourth are reported against the first.
    for (std::size_t r = 0; r < recordNodes_.size(); ++r) {
        const Record later = storedRecord(r);
        std::uint32_t& first = firstRecord[similar[later.node]];
        if (first == none) {
            first = static_cast<std::uint32_t>(r);
            continue;
        }
        const Record firstOne = storedRecord(first);
        Repeat repeat{company_, firstOne.name, later.name};
        repeat.group = nodes_.node(firstOne.node).key;
        if (identity_) {
            repeat.firstRecord = &identities_[first];
            repeat.record = &identities_[r];
        }
        if (parts_.active()) {
            const auto placement = parts_.place(similar[later.node], {firstOne.name, repeat.firstRecord, repeat.group},
                {later.name, repeat.record, nodes_.node(later.node).key});
            // A record that gets a part of its own is no repeat; one placed in another part is
            // reported against that part's first record, with name, identity and group key
            // replaced together.
            if (placement.place == GroupParts::Place::OwnPart)
                continue;
            if (placement.place == GroupParts::Place::OtherPart) {
                repeat.first = placement.first->name;
                repeat.firstRecord = &placement.first->record;
                repeat.group = placement.first->group;
            }
        }
        repeat.match = "similar";
        report.add(repeat);
    }
}

std::size_t SimilarFinder::memoryUsed() const
{
    // Counts room reserved, not filled, at 4 bytes an entry for the two record vectors;
    // identities_ and parts_ are left out.
    return nodes_.memoryUsed() + names_.reserved() + (recordNodes_.capacity() + recordRefs_.capacity()) * 4;
}

} // namespace kontrola::check::match
