#include "cli/CompanyRun.h"

#include "check/ConnectionLines.h"
#include "check/companies/CompanyJobs.h"
#include "check/companies/CompanyLoop.h"
#include "cli/DatabaseFailure.h"
#include "cli/FailureText.h"
#include "cli/OutputError.h"
#include "cli/RegisterLineFit.h"
#include "cli/RunSetup.h"
#include "cli/VisibleText.h"
#include "engine/ErrorText.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Table.h"

#include <utility>

namespace kontrola::cli {

CompanyRun::CompanyRun(const check::Components& components, CommandLineWindow& window, check::Report& report,
    ProgressLine& progress, const Options& options, const check::Logins& logins, engine::AliasConfig alias)
    : components_(components), window_(window), report_(report), progress_(progress), options_(options),
      jobs_(options.jobs),
      logins_(logins), alias_(std::move(alias))
{
}

bool CompanyRun::run(const check::CheckOptions& checkOptions)
{
    // The lines the check itself gives every company, before its register line.
    check::prepareConnection(components_, window_, true, logins_);
    ownLines_ = components_.database.params();
    if (jobs_ > 1)
        return runJobs(checkOptions);

    engine::Table& tbPodjetje = components_.tbPodjetje;
    report_.clear();
    companies_ = 0;
    failed_ = 0;
    for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next()) {
        ++companies_;
        const std::string company(tbPodjetje.fieldText("Podjetje"));
        try {
            if (registerLineFits(company)) {
                check::checkCurrentCompany(components_, window_, report_, logins_, checkOptions);
            } else {
                ++failed_;
            }
        } catch (const engine::Abort&) {
            throw;
        } catch (const OutputError&) {
            throw;
        } catch (const std::exception& failure) {
            const std::string message = failureMessage(failure);
            if (!options_.keepGoing)
                throw engine::Error(companyMessage(company, message));
            ++failed_;
            printMessage(companyFailureText(company, message));
        }
    }
    return failed_ > 0;
}

bool CompanyRun::runJobs(const check::CheckOptions& checkOptions)
{
    engine::Table& tbPodjetje = components_.tbPodjetje;
    std::vector<std::pair<std::string, std::string>> warnings;
    companies_ = 0;
    try {
        for (tbPodjetje.first(); !tbPodjetje.eof(); tbPodjetje.next(), ++companies_)
            if (const auto misfit = misfitOfCurrentCompany())
                warnings.emplace_back(std::string(tbPodjetje.fieldText("Podjetje")), *misfit);
    } catch (const engine::Abort&) {
        throw;
    } catch (const std::exception&) {
        // A register that cannot be read to its end: the job runner meets the
        // same failure again where the one-by-one run meets it, after the
        // companies before it.
    }
    // A refused company must fail where the one-by-one run fails it, with the
    // same lines before it: that run gives exactly that.
    if (options_.strictRegister && !warnings.empty()) {
        jobs_ = 1;
        return run(checkOptions);
    }
    for (const auto& [company, misfit] : warnings)
        printMessage(companyFailureText(company, misfit + "; " + checkedInstead()));

    // Without --keep-going the first failure ends the run, naming its company.
    failed_ = 0;
    const check::CompanyFailure onFailure = [this](const std::string& company, const std::exception& failure) {
        const std::string message = failureMessage(failure);
        if (!options_.keepGoing)
            throw engine::Error(companyMessage(company, message));
        ++failed_;
        printMessage(companyFailureText(company, message));
    };
    return check::runCompanyJobs(components_, window_, report_, logins_, checkOptions, jobs_, onFailure);
}

std::string CompanyRun::failureMessage(const std::exception& failure)
{
    std::vector<std::string> lines = ownLines_;
    try {
        lines.emplace_back(components_.tbPodjetje.fieldText("DataBase"));
        return databaseFailureText(failure, alias_.name, targetOf(components_.database, lines));
    } catch (const std::exception&) {
        return engine::failureMessage(failure); // where it leads cannot be told: the failure as it is
    }
}

std::string CompanyRun::checkedInstead() const
{
    return "checked the alias's own database instead (" + ownDatabase_ + ")";
}

std::optional<std::string> CompanyRun::misfitOfCurrentCompany()
{
    auto misfit = registerLineMisfit(components_.tbPodjetje.fieldText("DataBase"), alias_, ownLines_);
    if (misfit && ownDatabase_.empty()) {
        components_.database.params() = ownLines_;
        ownDatabase_ = databaseDescription(components_.database.connectRequest());
    }
    return misfit;
}

bool CompanyRun::registerLineFits(const std::string& company)
{
    const auto misfit = misfitOfCurrentCompany();
    if (!misfit)
        return true;
    if (!options_.strictRegister) {
        printMessage(companyFailureText(company, *misfit + "; " + checkedInstead()));
        return true;
    }
    const std::string failure = *misfit + ", so only the alias's own database (" + ownDatabase_
        + ") could be checked, which --strict-register refuses";
    if (!options_.keepGoing)
        throw engine::Error(failure); // named with its company where the run ends
    window_.repaint(); // the company's turn, as a checked one has
    printMessage(companyFailureText(company, failure));
    return false;
}

void CompanyRun::printMessage(const std::string& text)
{
    progress_.hide();
    printToStandardError(text);
    progress_.show();
}

} // namespace kontrola::cli
