#pragma once
#include "check/match/Fingerprint.h"
#include "check/match/KeyGroups.h"
#include "check/memory/HugePageAllocator.h"
#include "check/memory/RefSlots.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// Fingerprints grouped as the names come. Each distinct fingerprint is a
// node, numbered from 0 in the order they came; a new one joins the group
// of an earlier name that is the same subject written otherwise, else
// heads a group of its own:
// - the same words split or joined by blanks otherwise ("GO2DIGITAL d.o.o."
//   and "GO2 DIGITAL d.o.o."): the words as read, without the blanks, are
//   equal, and so are the legal forms;
// - the same words, one name without a legal form and the other with one,
//   while that is the only form read with these words so far: once a
//   second form has come, neither meets the name without a form again, so
//   two forms never meet through it.
// A group never joins another later, so its first name is known the
// moment it is made and a repeat can be reported as soon as it is read.
// The hashes (ByteKeyTable::hash) a name's look-ups take: of its
// fingerprint, of its joined key (if any) and of its words (where the
// fingerprint has a legal form too; else the fingerprint's). Made where
// the fingerprint is, on the reading thread when it reads ahead, so the
// finder fetches every slot it will read a few names early.
struct FingerprintHashes {
    std::uint64_t key = 0;
    std::uint64_t joined = 0;
    std::uint64_t words = 0;

    static FingerprintHashes of(std::string_view key, std::size_t wordsSize, std::string_view joined);
};

class FingerprintGroups {
public:
    struct Seen {
        std::uint32_t node = 0;
        std::uint32_t group = 0; // the node heading the node's group
        bool added = false; // the fingerprint was new
        std::string_view text; // stored with the node when it came
    };

    // A name's fingerprint `key` (its words the first `wordsSize` bytes)
    // and its joined key (empty for a name of one word or none), with
    // their hashes; `text`, the name, is kept with a new node (its joined
    // key is made again from it when needed).
    Seen see(std::string_view key, std::size_t wordsSize, std::string_view joined, const FingerprintHashes& hashes,
        std::string_view text);

    // A node's key (Group::key), its text and, as tag, its words' size.
    KeyGroups::Group node(std::uint32_t n) const { return keys_.at(refs_[n]); }
    std::uint32_t groupOf(std::uint32_t n) const { return groups_[n]; }
    std::uint32_t size() const { return keys_.size(); }
    // The bytes of every node's key together.
    std::size_t keyBytes() const { return keyBytes_; }
    // Asks for every slot see() may read for these, where the fingerprint
    // is new as where it is not.
    [[gnu::always_inline]] void prefetch(std::size_t wordsSize, std::size_t keySize, bool hasJoined, const FingerprintHashes& hashes) const
    {
        keys_.prefetch(hashes.key);
        if (hasJoined) {
            keys_.prefetch(hashes.joined);
            joinedNodes_.prefetch(hashes.joined);
        } else if (wordsSize > 0) {
            joinedNodes_.prefetch(hashes.key);
        }
        if (wordsSize > 0)
            formedSlots_.prefetch(hashes.words);
        if (wordsSize > 0 && wordsSize < keySize)
            keys_.prefetch(hashes.words);
    }
    // Once the slot has come: asks for the stored key see() most likely
    // compares with.
    [[gnu::always_inline]] void prefetchEntry(const FingerprintHashes& hashes) const { keys_.prefetchEntry(hashes.key); }
    std::size_t memoryUsed() const;
    // Frees what see() looks names up in, once every name has come: node()
    // and groupOf() still answer, see() throws. The look-ups are a third
    // of the memory of a large table's fingerprints.
    void stopSeeing();

private:
    std::uint32_t joinedGroup(std::string_view key, std::size_t wordsSize, std::string_view joined,
        const FingerprintHashes& hashes, std::uint32_t node);
    std::uint32_t formGroup(std::string_view key, std::size_t wordsSize, const FingerprintHashes& hashes,
        std::uint32_t node, std::uint32_t group);

    KeyGroups keys_;
    HugeVector<std::uint32_t> refs_; // each node's in keys_
    HugeVector<std::uint32_t> groups_; // each node's group
    // Whether node `n`'s joined key is `joined`: made again from its name.
    bool joinedKeyIs(std::uint32_t n, std::string_view joined);

    // The joined keys of names of several words by their hashes, each slot
    // the first node with it (+ 1). The keys themselves are not kept: a
    // look-up that meets a hash makes the node's joined key again from its
    // name, which happens where names meet (or hashes collide), so seldom,
    // while keeping them cost a third of this table's memory.
    RefSlots joinedNodes_;
    std::unique_ptr<Fingerprinter> fingerprinter_; // made when first needed
    FingerprintKey made_;
    // The words of fingerprints with a legal form, by their hashes, each
    // slot an entry of formedWords_ (+ 1): the first node read with these
    // words and a form, whose key starts with them (so they are not kept
    // again), and the node of the one form read with them, or `several`.
    struct FormedWords {
        std::uint32_t node;
        std::uint32_t form;
    };
    RefSlots formedSlots_;
    HugeVector<FormedWords> formedWords_;
    // The entry of formedSlots_ with these words, or 0.
    std::uint32_t formedEntry(std::string_view words, std::uint64_t hash) const;
    std::size_t keyBytes_ = 0;
    static constexpr std::uint32_t several = 0xFFFFFFFFu;
};

} // namespace kontrola::check::match
