#include "cli/Commands.h"

#include "check/CheckRun.h"
#include "check/Components.h"
#include "settings/Settings.h"
#include "cli/CompanyRun.h"
#include "cli/DatabaseFailure.h"
#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/OutputError.h"
#include "cli/StoredLogins.h"
#include "cli/ProgressLine.h"
#include "cli/ReviewRun.h"
#include "cli/RunSetup.h"
#include "cli/RunSummary.h"
#include "cli/StreamReport.h"
#include "cli/UsageError.h"
#include "cli/VisibleText.h"
#include "engine/Error.h"
#include "engine/ErrorText.h"
#include "engine/Table.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <unistd.h>

namespace kontrola::cli {

namespace {

// The register's companies, for the start line and the progress line; a
// register that cannot be read to its end counts those before the fault,
// which the run then meets where it meets it without counting.
std::size_t countRecords(engine::Table& table)
{
    std::size_t count = 0;
    try {
        for (table.first(); !table.eof(); table.next())
            ++count;
    } catch (const engine::Abort&) {
        throw;
    } catch (const std::exception&) {
    }
    return count;
}

// A report knows a company by its name alone, so where the register names
// two companies alike, a baseline or ignore line of the one would hide a
// repeat of the other. A register that cannot be read to its end is met by
// the run where it fails.
void refuseCompanyNamedTwice(engine::Table& table)
{
    std::set<std::string> names;
    std::optional<std::string> twice;
    try {
        for (table.first(); !table.eof() && !twice; table.next()) {
            std::string name(table.fieldText("Podjetje"));
            if (!names.insert(name).second)
                twice = std::move(name);
        }
    } catch (const engine::Abort&) {
        throw;
    } catch (const std::exception&) {
    }
    if (twice)
        throw engine::Error("The company register " + std::string(check::companyRegisterPath) + " names the company "
            + messageText(*twice) + " twice; a report knows a company by its name alone, so --baseline and --ignore "
            "cannot tell their repeats apart: give each company a name of its own");
}

// What the run will check, in one line, before anything is connected.
std::string startLine(RunSetup& setup, std::size_t companies)
{
    const std::string alias = messageText(setup.window.aliasText());
    if (setup.window.allCompanies())
        return std::to_string(companies) + (companies == 1 ? " company" : " companies") + " of the register "
            + std::string(check::companyRegisterPath) + " through alias " + alias + "; --one-database checks "
            + alias + " alone";
    return "one database through alias " + alias + ": "
        + messageText(setup.target(setup.ownLines(false, "")).text());
}

} // namespace

int runCheckCommand(const Options& options)
{
    const auto started = std::chrono::steady_clock::now();
    // A damaged baseline or ignore file fails before any database is opened.
    ReviewRun review(options);
    RunSetup setup(options, options.allCompanies == true);
    CommandLineWindow& window = setup.window;
    if (!options.allCompanies && !setup.registerFound())
        printToStandardError(failureText("The company register " + std::string(check::companyRegisterPath)
            + " was not found" + registerPlaceText() + ", so one database is checked (--all-companies makes that an error)"));

    // As in the window: the settings file is read only when the login needs it.
    const check::Logins logins = storedLogins(window.kind());

    check::CheckOptions checkOptions;
    checkOptions.match = options.match;
    checkOptions.distance = options.distance;
    checkOptions.recordIdentity = options.format != OutputFormat::Text;
    review.prepare(checkOptions);
    if (review.active() && window.allCompanies())
        refuseCompanyNamedTwice(setup.tbPodjetje);

    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    const std::size_t registered = window.allCompanies() && onTerminal ? countRecords(setup.tbPodjetje) : 0;
    // A plain line, not a failure's: no full stop after a path.
    if (onTerminal)
        printToStandardError(std::string(programName) + ": " + startLine(setup, registered) + "\n");

    ProgressLine progress(STDERR_FILENO);
    StreamReport report(stdout, options.format, &progress);
    if (options.header)
        report.writeHeader();
    check::Report& reviewed = review.report(report);
    if (window.allCompanies()) {
        progress.setTotal(registered);
        window.onRepaint([&] { progress.startCompany(std::string(setup.tbPodjetje.fieldText("Podjetje"))); });
    } else {
        progress.startDatabase(window.aliasText());
    }

    RunSummary summary;
    summary.allCompanies = window.allCompanies();
    if (window.allCompanies()) {
        CompanyRun run(setup.components, window, reviewed, progress, options, logins, setup.alias);
        run.run(checkOptions);
        summary.companies = run.companies();
        summary.failed = run.failed();
    } else {
        try {
            check::runCheck(setup.components, window, reviewed, logins, checkOptions);
        } catch (const engine::Abort&) {
            throw;
        } catch (const OutputError&) {
            throw;
        } catch (const std::exception& failure) {
            std::string message = engine::failureMessage(failure);
            try {
                message = databaseFailureText(failure, window.aliasText(),
                    setup.target(setup.ownLines(false, logins)));
            } catch (const std::exception&) {
                // Where it leads cannot be told: the failure as it is.
            }
            progress.hide();
            throw engine::Error(message);
        }
    }
    progress.hide();
    flushStandardOutput();
    summary.records = report.records();
    summary.repeats = report.lines();
    if (review.active())
        summary.review = reviewSummaryText(review.counts());
    summary.time = std::chrono::steady_clock::now() - started;
    if (onTerminal || options.summary)
        printToStandardError(summary.text());

    if (summary.allCompanies && summary.companies == 0) {
        // An empty register checked nothing, which "no repeats" would hide.
        printToStandardError(failureText("The company register " + std::string(check::companyRegisterPath)
            + " lists no companies, so nothing was checked"));
        return exitNoRepeats;
    }
    if (summary.failed > 0 && summary.failed == summary.companies) {
        printToStandardError(failureText("No company could be checked: all " + std::to_string(summary.companies)
            + " failed"));
        return exitFailure;
    }
    if (summary.failed > 0)
        return exitSomeCompaniesFailed;
    // With a review, only the new repeats are printed, and only they count.
    return report.lines() > 0 ? exitRepeatsFound : exitNoRepeats;
}

} // namespace kontrola::cli
