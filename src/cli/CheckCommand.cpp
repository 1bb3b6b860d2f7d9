#include "cli/Commands.h"

#include "aliases/AliasDiscovery.h"
#include "check/CheckRun.h"
#include "check/CompanyJobs.h"
#include "check/CompanyLoop.h"
#include "check/Components.h"
#include "check/Settings.h"
#include "cli/CommandLineWindow.h"
#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "cli/ProgressLine.h"
#include "cli/StreamReport.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <cstdio>
#include <unistd.h>

namespace kontrola::cli {

namespace {

std::size_t countRecords(engine::Table& table)
{
    std::size_t count = 0;
    for (table.first(); !table.eof(); table.next())
        ++count;
    return count;
}

// The all-companies run of runCheck, but a failing company is reported on
// standard error and the run goes on with the next. True when any failed.
bool checkEachCompany(const check::Components& components, CommandLineWindow& window, StreamReport& report,
    ProgressLine& progress, const std::string& interbasePassword)
{
    bool anyFailed = false;
    engine::Table& tbPodjetje = components.tbPodjetje;
    report.clear();
    for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next()) {
        try {
            check::checkCurrentCompany(components, window, report, interbasePassword);
        } catch (const engine::Abort&) {
            throw;
        } catch (const std::exception& failure) {
            anyFailed = true;
            const std::string company(tbPodjetje.fieldText("Podjetje"));
            progress.hide();
            printToStandardError(companyFailureText(company, failure.what()));
            progress.show();
        }
    }
    return anyFailed;
}

} // namespace

int runCheckCommand(const Options& options)
{
    // The components and the start-up steps of the window, in its order:
    // register discovery before the kind detection of the alias text.
    engine::Session session;
    engine::Database database;
    engine::Table tbSubj("tbSubj");
    engine::Table tbPodjetje("tbPodjetje");
    const check::Components components{database, tbSubj, tbPodjetje};
    check::setUpComponents(components);

    CommandLineWindow window;
    if (options.alias)
        window.setAliasText(*options.alias);
    // --one-database needs no register, so a broken one does not stop it.
    if (options.allCompanies != false)
        check::discoverCompanyRegister(components, window);
    aliases::detectAliasKind(session, window, window.aliasText());
    if (options.kind)
        window.setKind(*options.kind);
    if (options.directory)
        window.chooseDirectory(*options.directory);
    if (options.allCompanies) {
        if (*options.allCompanies && !window.allCompaniesOffered())
            throw engine::Error("The company register " + std::string(check::companyRegisterPath)
                + " was not found, so all companies cannot be checked");
        window.setAllCompanies(*options.allCompanies);
    }

    // As in the window: the settings file is read only when the login needs it.
    const std::string interbasePassword = window.kind() == engine::DatabaseKind::Interbase
        ? check::Settings::interbasePassword() : std::string();

    ProgressLine progress(STDERR_FILENO);
    StreamReport report(stdout, options.format, &progress);
    if (window.allCompanies() && progress.enabled()) {
        progress.setTotal(countRecords(tbPodjetje));
        window.onRepaint([&] { progress.startCompany(std::string(tbPodjetje.fieldText("Podjetje"))); });
    }

    bool anyFailed = false;
    if (window.allCompanies() && options.jobs > 1)
        anyFailed = check::runCompanyJobs(components, window, report, interbasePassword, {}, options.jobs,
            options.keepGoing ? check::CompanyFailure([&](const std::string& company, const std::exception& failure) {
                progress.hide();
                printToStandardError(companyFailureText(company, failure.what()));
                progress.show();
            }) : nullptr);
    else if (window.allCompanies() && options.keepGoing)
        anyFailed = checkEachCompany(components, window, report, progress, interbasePassword);
    else
        check::runCheck(components, window, report, interbasePassword);
    progress.hide();
    flushStandardOutput();

    if (anyFailed)
        return exitFailure;
    return report.lines() > 0 ? exitRepeatsFound : exitNoRepeats;
}

} // namespace kontrola::cli
