#include "check/match/FingerprintFinder.h"

namespace kontrola::check::match {

FingerprintFinder::FingerprintFinder(std::string_view company, bool identity)
    : company_(company), identity_(identity)
{
}

void FingerprintFinder::add(std::string_view name, const RecordIdentity& record, Report& report)
{
    if (!fingerprinter_.make(name, key_))
        return;
    const auto found = groups_.find(key_.text);
    if (found != groups_.end()) {
        Repeat repeat{company_, found->second.first, name};
        if (identity_) {
            repeat.firstRecord = &firstRecords_[found->second.record];
            repeat.record = &record;
        }
        repeat.match = "fingerprint";
        repeat.group = found->first;
        report.add(repeat);
        return;
    }
    Group group{arena_.store(name), firstRecords_.size()};
    if (identity_)
        firstRecords_.push_back(record);
    groups_.emplace(arena_.store(key_.text), group);
}

} // namespace kontrola::check::match
