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
    const KeyGroups::Group group = groups_.see(key_.text, name);
    if (group.added) {
        if (identity_)
            firstRecords_.push_back(record);
        return;
    }
    Repeat repeat{company_, group.text, name};
    if (identity_) {
        repeat.firstRecord = &firstRecords_[group.number];
        repeat.record = &record;
    }
    repeat.match = "fingerprint";
    repeat.group = key_.text;
    report.add(repeat);
}

} // namespace kontrola::check::match
