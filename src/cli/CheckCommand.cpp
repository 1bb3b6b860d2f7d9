#include "cli/Commands.h"

#include "aliases/AliasDiscovery.h"
#include "check/CheckRun.h"
#include "check/CompanyLoop.h"
#include "check/Components.h"
#include "check/Settings.h"
#include "cli/AliasSuggestion.h"
#include "cli/CommandLineWindow.h"
#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "cli/OutputError.h"
#include "cli/ProgressLine.h"
#include "cli/RegisterLineFit.h"
#include "cli/StreamReport.h"
#include "cli/UsageError.h"
#include "cli/VisibleText.h"
#include "engine/Database.h"
#include "engine/EngineConfig.h"
#include "engine/Error.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <cstdio>
#include <utility>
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

// The alias the user named must exist; the window's own message, then the
// closest names. Checked once, before anything is connected.
engine::AliasConfig requireAlias(const std::string& name)
{
    const engine::EngineConfig config = engine::EngineConfig::load();
    if (const engine::AliasConfig* alias = config.findAlias(name))
        return *alias;
    std::vector<std::string> names;
    for (const auto& alias : config.aliases())
        names.push_back(alias.name);
    throw engine::Error(invalidAliasText(name, names));
}

std::string kindName(engine::DatabaseKind kind)
{
    switch (kind) {
    case engine::DatabaseKind::Interbase:
        return "interbase";
    case engine::DatabaseKind::MsSql:
        return "mssql";
    case engine::DatabaseKind::Paradox:
        break;
    }
    return "paradox";
}

// The all-companies run of runCheck, with what the command line adds: a
// register line that does not fit the alias is warned about (or, with
// --strict-register, fails its company), and with --keep-going a failing
// company is reported and the run goes on. A report that cannot be written
// ends the run in any case. True when any company failed.
class CompanyRun {
public:
    CompanyRun(const check::Components& components, CommandLineWindow& window, StreamReport& report,
        ProgressLine& progress, const Options& options, const std::string& interbasePassword,
        engine::AliasConfig alias)
        : components_(components), window_(window), report_(report), progress_(progress), options_(options),
          interbasePassword_(interbasePassword), alias_(std::move(alias))
    {
    }

    bool run(const check::CheckOptions& checkOptions)
    {
        // The lines the check itself gives every company, before its register line.
        check::prepareConnection(components_, window_, true, interbasePassword_);
        ownLines_ = components_.database.params();

        bool anyFailed = false;
        engine::Table& tbPodjetje = components_.tbPodjetje;
        report_.clear();
        for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next()) {
            const std::string company(tbPodjetje.fieldText("Podjetje"));
            try {
                if (registerLineFits(company)) {
                    check::checkCurrentCompany(components_, window_, report_, interbasePassword_, checkOptions);
                } else {
                    anyFailed = true;
                }
            } catch (const engine::Abort&) {
                throw;
            } catch (const OutputError&) {
                throw;
            } catch (const std::exception& failure) {
                if (!options_.keepGoing)
                    throw;
                anyFailed = true;
                printMessage(companyFailureText(company, failure.what()));
            }
        }
        return anyFailed;
    }

private:
    // Warns about a register line that changes nothing of the alias; false
    // when --strict-register makes that the company's failure and the run
    // goes on (without --keep-going the failure ends the run).
    bool registerLineFits(const std::string& company)
    {
        const auto misfit = registerLineMisfit(components_.tbPodjetje.fieldText("DataBase"), alias_, ownLines_);
        if (!misfit)
            return true;
        if (ownDatabase_.empty()) {
            components_.database.params() = ownLines_;
            ownDatabase_ = databaseDescription(components_.database.connectRequest());
        }
        if (!options_.strictRegister) {
            printMessage(companyFailureText(company,
                *misfit + "; checked the alias's own database instead (" + ownDatabase_ + ")"));
            return true;
        }
        const std::string failure = *misfit + ", so only the alias's own database (" + ownDatabase_
            + ") could be checked, which --strict-register refuses";
        if (!options_.keepGoing)
            throw engine::Error("company \"" + messageText(company) + "\": " + failure);
        window_.repaint(); // the company's turn, as a checked one has
        printMessage(companyFailureText(company, failure));
        return false;
    }

    void printMessage(const std::string& text)
    {
        progress_.hide();
        printToStandardError(text);
        progress_.show();
    }

    const check::Components& components_;
    CommandLineWindow& window_;
    StreamReport& report_;
    ProgressLine& progress_;
    const Options& options_;
    const std::string& interbasePassword_;
    engine::AliasConfig alias_;
    std::vector<std::string> ownLines_;
    std::string ownDatabase_;
};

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
    engine::AliasConfig alias = requireAlias(window.aliasText());
    aliases::detectAliasKind(session, window, window.aliasText());
    if (options.kind)
        window.setKind(*options.kind);
    if (options.allCompanies) {
        if (*options.allCompanies && !window.allCompaniesOffered())
            throw engine::Error("The company register " + std::string(check::companyRegisterPath)
                + " was not found, so all companies cannot be checked");
        window.setAllCompanies(*options.allCompanies);
    }
    // Only now are the kind and the mode known.
    if (options.directory) {
        if (window.kind() != engine::DatabaseKind::Paradox || window.allCompanies())
            throw UsageError("--directory applies to a single-database Paradox check only, and the alias "
                + messageText(window.aliasText()) + " is checked as " + kindName(window.kind())
                + (window.allCompanies() ? " for every company of the register" : ""));
        window.setDirectory(*options.directory);
    }
    if (!options.allCompanies && !window.allCompaniesOffered())
        printToStandardError(failureText("The company register " + std::string(check::companyRegisterPath)
            + " was not found, so one database is checked (--all-companies makes that an error)"));

    // As in the window: the settings file is read only when the login needs it.
    const std::string interbasePassword = window.kind() == engine::DatabaseKind::Interbase
        ? check::Settings::interbasePassword() : std::string();

    check::CheckOptions checkOptions;
    checkOptions.match = options.match;
    checkOptions.distance = options.distance;
    checkOptions.recordIdentity = options.format != OutputFormat::Text;

    ProgressLine progress(STDERR_FILENO);
    StreamReport report(stdout, options.format, &progress);
    if (window.allCompanies() && progress.enabled()) {
        progress.setTotal(countRecords(tbPodjetje));
        window.onRepaint([&] { progress.startCompany(std::string(tbPodjetje.fieldText("Podjetje"))); });
    }

    bool anyFailed = false;
    if (window.allCompanies())
        anyFailed = CompanyRun(components, window, report, progress, options, interbasePassword, std::move(alias))
                        .run(checkOptions);
    else
        check::runCheck(components, window, report, interbasePassword, checkOptions);
    progress.hide();
    flushStandardOutput();

    if (anyFailed)
        return exitSomeCompaniesFailed;
    return report.lines() > 0 ? exitRepeatsFound : exitNoRepeats;
}

} // namespace kontrola::cli
