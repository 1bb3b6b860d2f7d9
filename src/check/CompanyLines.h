#pragma once
#include "check/Report.h"

#include <deque>
#include <string>
#include <vector>

namespace kontrola::check {

// The repeats of one company, kept whole (texts and record identities
// copied) so they can be written later, on another thread, in the order
// they were found.
class CompanyLines final : public Report {
public:
    void clear() override { repeats_.clear(); }
    void add(const Repeat& repeat) override;

    // Adds every kept repeat to `report`, in order.
    void replay(Report& report) const;

private:
    struct Kept {
        std::string company, first, name, match, group;
        bool identity = false;
        RecordIdentity firstRecord, record;
    };
    std::deque<Kept> repeats_;
};

} // namespace kontrola::check
