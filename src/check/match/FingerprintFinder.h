#pragma once
#include "check/RepeatFinder.h"
#include "check/StringArena.h"
#include "check/match/Fingerprint.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kontrola::check::match {

// Fingerprint mode: a record repeats the first record whose name has the
// same fingerprint. Each repeat is reported the moment it is read.
class FingerprintFinder final : public RepeatFinder {
public:
    // `identity`: keep each group's first record, for repeats that name it.
    FingerprintFinder(std::string_view company, bool identity);

    void add(std::string_view name, const RecordIdentity& record, Report& report) override;
    void finish(Report&) override {}

private:
    struct Group {
        std::string_view first;
        std::size_t record = 0; // in firstRecords_
    };

    Fingerprinter fingerprinter_;
    FingerprintKey key_;
    std::string company_;
    bool identity_;
    StringArena arena_;
    // Keys and first names live in the arena.
    std::unordered_map<std::string_view, Group> groups_;
    std::deque<RecordIdentity> firstRecords_;
};

} // namespace kontrola::check::match
