#include "check/match/FingerprintFinder.h"

#include "check/match/FingerprintBatch.h"

namespace kontrola::check::match {

FingerprintFinder::FingerprintFinder(std::string_view company, bool identity)
    : company_(company), identity_(identity)
{
}

void FingerprintFinder::report(std::string_view name, std::string_view key, const KeyGroups::Group& group,
    const RecordIdentity* record, Report& report)
{
    Repeat repeat{company_, group.text, name};
    if (identity_) {
        repeat.firstRecord = &firstRecords_[group.number];
        repeat.record = record;
    }
    repeat.match = "fingerprint";
    repeat.group = key;
    report.add(repeat);
}

void FingerprintFinder::add(std::string_view name, const RecordIdentity& record, Report& report)
{
    if (!fingerprinter_.make(name, key_))
        return;
    const KeyGroups::Group group = groups_.see(key_.text, name);
    if (group.added) {
        if (identity_)
            firstRecords_.push_back(record);
        return;
    }
    this->report(name, key_.text, group, &record, report);
}

std::unique_ptr<NamePreparer> FingerprintFinder::preparer() const
{
    // Records that keep their first record go one by one.
    return identity_ ? nullptr : std::make_unique<FingerprintPreparer>();
}

void FingerprintFinder::addMany(std::span<const std::string_view> names, const PreparedNames& prepared,
    std::uint64_t firstPosition, Report& report)
{
    const auto* batch = dynamic_cast<const FingerprintBatch*>(&prepared);
    if (identity_ || !batch || batch->items.size() > names.size()) {
        RepeatFinder::addMany(names, firstPosition, report);
        return;
    }
    // The names the reading thread left get their fingerprints here.
    const std::size_t first = batch->items.size();
    if (first < names.size()) {
        if (!ownPreparer_)
            ownPreparer_ = std::make_unique<FingerprintPreparer>();
        ownPreparer_->prepare(names.subspan(first), own_);
    }
    auto itemOf = [&](std::size_t j) -> std::pair<const FingerprintBatch*, std::size_t> {
        return j < first ? std::pair(batch, j) : std::pair(&own_, j - first);
    };
    // Each group's slot fetched a few names before its look-up.
    constexpr std::size_t lookahead = 16;
    std::uint64_t hashes[lookahead];
    const std::size_t n = names.size();
    for (std::size_t i = 0; i < n + lookahead; ++i) {
        if (i >= lookahead) {
            const std::size_t j = i - lookahead;
            if (const auto [in, at] = itemOf(j); in->items[at].made) {
                const std::string_view key = in->key(at);
                const KeyGroups::Group group = groups_.see(key, hashes[j % lookahead], names[j]);
                if (!group.added)
                    this->report(names[j], key, group, nullptr, report);
            }
        }
        if (i >= n)
            continue;
        if (const auto [in, at] = itemOf(i); in->items[at].made) {
            hashes[i % lookahead] = ByteKeyTable::hash(in->key(at));
            groups_.prefetch(hashes[i % lookahead]);
        }
    }
}

} // namespace kontrola::check::match
