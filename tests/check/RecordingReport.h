#pragma once
#include "check/Report.h"

#include <string>
#include <vector>

namespace kontrola::checktest {

// The report as the window's memo keeps it: a list of lines.
class RecordingReport : public check::Report {
public:
    void clear() override
    {
        lines.clear();
        ++clears;
    }
    void add(const check::Repeat& repeat) override { lines.push_back(check::reportLine(repeat)); }

    std::vector<std::string> lines;
    int clears = 0;
};

} // namespace kontrola::checktest
