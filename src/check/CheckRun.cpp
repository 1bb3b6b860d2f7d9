#include "check/CheckRun.h"

#include "engine/EngineConfig.h"
#include "engine/PathResolver.h"

namespace kontrola::check {

namespace {

using engine::DatabaseKind;

// Points the connection afresh at the window's alias, with the lines of the
// window's kind; both are read anew for every database.
void prepareConnection(const Components& components, const CheckWindow& window, bool allCompanies,
    const std::string& interbasePassword)
{
    engine::Database& database = components.database;
    database.setConnected(false);
    database.setAliasName(window.aliasText());
    auto& params = database.params();
    params.clear();
    switch (window.kind()) {
    case DatabaseKind::Interbase:
        params.push_back("USER NAME=SYSDBA");
        params.push_back("PASSWORD=" + interbasePassword);
        break;
    case DatabaseKind::MsSql:
        params.push_back("USER NAME=sa");
        break;
    case DatabaseKind::Paradox:
        // The directory the user chose is the one checked; in all-companies
        // mode the register line says where each company lies.
        if (!allCompanies)
            params.push_back("PATH=" + window.directory());
        break;
    }
}

} // namespace

void runCheck(const Components& components, CheckWindow& window, Report& report,
    const std::string& interbasePassword)
{
    report.clear();
    if (window.allCompanies()) {
        engine::Table& tbPodjetje = components.tbPodjetje;
        tbPodjetje.first();
        while (!tbPodjetje.eof()) {
            window.repaint();
            prepareConnection(components, window, true, interbasePassword);
            components.database.params().emplace_back(tbPodjetje.fieldText("DataBase"));
            const std::string company(tbPodjetje.fieldText("Podjetje"));
            runDuplicateCheck(components, report, company);
            tbPodjetje.next();
        }
    } else {
        prepareConnection(components, window, false, interbasePassword);
        runDuplicateCheck(components, report, "");
    }
}

void discoverCompanyRegister(const Components& components, CheckWindow& window)
{
    const engine::EngineConfig config = engine::EngineConfig::load();
    if (!engine::fileExists(companyRegisterPath, config.drives()))
        return;
    components.tbPodjetje.setTableName(std::string(companyRegisterPath));
    components.tbPodjetje.open();
    window.offerAllCompanies();
}

} // namespace kontrola::check
