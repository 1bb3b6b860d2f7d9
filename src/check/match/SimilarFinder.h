#pragma once
#include "check/RepeatFinder.h"
#include "check/StringArena.h"
#include "check/match/Fingerprint.h"
#include "check/match/NearKeys.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kontrola::check::match {

// The shortest fingerprint, in characters outside its legal forms, that
// similar mode matches within the distance; shorter keys match only
// exactly. Measured on the demo data: two different short names of a
// register ("Agro Kos", "Agro Kis") lie one letter apart far more often
// than a typo is made in them, and from 8 characters on the planted pairs
// that must stay apart no longer meet (see the check bench).
inline constexpr std::size_t similarMinimumKeyLength = 8;

// Similar mode: fingerprint groups, joined where two keys lie within the
// edit distance of each other outside their legal forms (which must be
// equal), closed transitively. Since a later record can join two groups,
// the repeats are known only at the end: finish() reports them, in the
// order of the repeating records, each against its group's first record.
class SimilarFinder final : public RepeatFinder {
public:
    SimilarFinder(std::string_view company, bool identity, int distance,
        std::size_t minimumKeyLength = similarMinimumKeyLength);

    void add(std::string_view name, const RecordIdentity& record, Report& report) override;
    void finish(Report& report) override;

    std::size_t memoryUsed() const;

private:
    struct Record {
        const char* name;
        std::uint32_t nameSize;
        std::uint32_t node;
    };

    std::uint32_t root(std::uint32_t node);
    void join(std::uint32_t a, std::uint32_t b);

    Fingerprinter fingerprinter_;
    FingerprintKey key_;
    std::string company_;
    bool identity_;
    std::size_t minimumKeyLength_;
    StringArena arena_;
    // Each distinct key is a node; its text lives in the arena.
    std::unordered_map<std::string_view, std::uint32_t> nodes_;
    std::vector<std::string_view> nodeKeys_;
    std::vector<std::uint32_t> parent_;
    NearKeys nearKeys_;
    std::vector<Record> records_;
    std::deque<RecordIdentity> identities_;
    std::u32string characters_;
};

} // namespace kontrola::check::match
