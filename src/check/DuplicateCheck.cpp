#include "check/DuplicateCheck.h"

#include "check/CheckRun.h"
#include "check/KeyCollator.h"
#include "check/SeenNameMap.h"
#include "engine/Database.h"

namespace kontrola::check {

void checkSubjects(engine::Table& tbSubj, SeenNames& seen, Report& report, std::string_view company)
{
    tbSubj.open();
    while (!tbSubj.eof()) {
        const std::string_view first = seen.firstNameFor(tbSubj.fieldText("Naziv"));
        if (!first.empty())
            // Added the moment it is found, so a later failure keeps it.
            report.add(Repeat{company, first, tbSubj.fieldText("Naziv")});
        tbSubj.next();
    }
    tbSubj.close();
}

void runDuplicateCheck(const Components& components, Report& report, std::string_view company)
{
    components.database.setConnected(true);
    // A fresh list per call: repeats are found within one database only.
    KeyCollator collator;
    SeenNameMap seen(collator);
    checkSubjects(components.tbSubj, seen, report, company);
}

} // namespace kontrola::check
