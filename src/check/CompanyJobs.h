#pragma once
#include "check/CheckOptions.h"
#include "check/CheckWindow.h"
#include "check/Components.h"
#include "check/Report.h"

#include <exception>
#include <functional>
#include <string>

namespace kontrola::check {

// What to do with a company that failed: report it and go on. Unset, the
// failure ends the run.
using CompanyFailure = std::function<void(const std::string& company, const std::exception& failure)>;

// The one place where companies are checked at the same time: the
// all-companies run of runCheck with up to `jobs` companies of the register
// checked at once, each on a connection and tables of its own. The report
// is exactly the one-by-one report: this thread walks the register in
// order, repaints the window when the company at hand has finished (so a
// progress line counts finished companies), then writes that company's
// lines, kept until then, and its failure. A failure is met where the
// one-by-one run meets it: no line of a later company is written, even one
// already checked; with `onFailure`, each failing company is handed to it
// in register order and the run goes on. The silent abort always ends the
// run. True when a company failed. Clears the report first.
bool runCompanyJobs(const Components& components, CheckWindow& window, Report& report,
    const std::string& interbasePassword, const CheckOptions& options, int jobs,
    const CompanyFailure& onFailure = {});

} // namespace kontrola::check
