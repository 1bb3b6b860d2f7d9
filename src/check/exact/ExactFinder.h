#pragma once
#include "check/RepeatFinder.h"
#include "check/exact/SeenNames.h"
#include "check/match/GroupParts.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kontrola::check {

// The window's check: a record repeats the first record whose name is equal
// ignoring case, as the seen-names list finds it. With records judged
// different (`apart`, which needs `identity`), an entry's records are split
// into parts as the match modes split their groups, so two records that
// nobody judged are still compared when both were judged different from the
// entry's first.
class ExactFinder final : public RepeatFinder {
public:
    // `identity`: keep each entry's first record, for repeats that name it.
    ExactFinder(SeenNames& seen, std::string_view company, bool identity, const KeptApart* apart = nullptr);
    ExactFinder(std::unique_ptr<SeenNames> seen, std::string_view company, bool identity,
        const KeptApart* apart = nullptr);

    void add(std::string_view name, const RecordIdentity& record, Report& report) override;
    void addMany(std::span<const std::string_view> names, std::uint64_t firstPosition, Report& report) override;
    std::unique_ptr<NamePreparer> preparer() const override;
    void addMany(std::span<const std::string_view> names, const PreparedNames& prepared, std::uint64_t firstPosition,
        Report& report) override;
    void addIdentified(std::span<const std::string_view> names, std::span<std::vector<KeyValue>> keys,
        std::uint64_t firstPosition, const PreparedNames* prepared, Report& report) override;
    void finish(Report&) override {}

private:
    // Reports a repeat that `sighting` found for a record, or keeps the
    // record as its entry's first.
    void take(const Sighting& sighting, std::string_view name, const RecordIdentity& record, Report& report);
    // A repeat for each of the names whose sighting (in sightings_) found a first name.
    void reportSightings(std::span<const std::string_view> names, Report& report) const;

    std::unique_ptr<SeenNames> owned_;
    SeenNames& seen_;
    std::string company_;
    bool identity_;
    // The first record of each entry, by entry number; a deque keeps them in place.
    std::deque<RecordIdentity> firstRecords_;
    std::vector<Sighting> sightings_;
    match::GroupParts parts_;
};

} // namespace kontrola::check
