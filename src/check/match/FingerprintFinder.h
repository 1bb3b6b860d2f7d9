#pragma once
#include "check/RepeatFinder.h"
#include "check/match/Fingerprint.h"
#include "check/match/FingerprintBatch.h"
#include "check/match/FingerprintGroups.h"
#include "check/match/GroupParts.h"

#include <deque>
#include <string>
#include <string_view>

namespace kontrola::check::match {

// Fingerprint mode: a record repeats the first record of its fingerprint's
// group (see FingerprintGroups). Each repeat is reported the moment it is
// read.
class FingerprintFinder final : public RepeatFinder {
public:
    // `identity`: keep each group's first record, for repeats that name it.
    // `apart` (with identity only): records never to share a group.
    FingerprintFinder(std::string_view company, bool identity, const KeptApart* apart = nullptr);

    void add(std::string_view name, const RecordIdentity& record, Report& report) override;
    // Fingerprints made on the reading thread.
    std::unique_ptr<NamePreparer> preparer() const override;
    void addMany(std::span<const std::string_view> names, const PreparedNames& prepared, std::uint64_t firstPosition,
        Report& report) override;
    void addIdentified(std::span<const std::string_view> names, std::span<std::vector<KeyValue>> keys,
        std::uint64_t firstPosition, const PreparedNames* prepared, Report& report) override;
    void finish(Report&) override {}

private:
    void report(std::string_view first, const RecordIdentity* firstRecord, std::string_view name,
        const RecordIdentity* record, std::string_view key, Report& report);
    // A record whose name has `key`: the first of its group, kept, or a
    // repeat, reported.
    void take(std::string_view name, std::string_view key, std::size_t wordsSize, std::string_view joined,
        const FingerprintHashes& hashes, const RecordIdentity* record, Report& report);

    Fingerprinter fingerprinter_;
    // A batch's fingerprints, those the reading thread left made here.
    BatchFingerprints fingerprints_;
    FingerprintKey key_;
    std::string company_;
    bool identity_;
    // Each fingerprint with the first name read with it.
    FingerprintGroups groups_;
    // The first record of each fingerprint that heads a group, by node.
    std::deque<RecordIdentity> firstRecords_;
    GroupParts parts_;
};

} // namespace kontrola::check::match
