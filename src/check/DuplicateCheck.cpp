#include "check/DuplicateCheck.h"

#include "check/CheckRun.h"
#include "check/ExactFinder.h"
#include "check/KeyCollator.h"
#include "engine/Database.h"

namespace kontrola::check {

void checkSubjects(engine::Table& tbSubj, RepeatFinder& finder, Report& report)
{
    tbSubj.open();
    RecordIdentity record;
    while (!tbSubj.eof()) {
        ++record.position;
        finder.add(tbSubj.fieldText("Naziv"), record, report);
        tbSubj.next();
    }
    finder.finish(report);
    tbSubj.close();
}

void checkSubjects(engine::Table& tbSubj, SeenNames& seen, Report& report, std::string_view company)
{
    ExactFinder finder(seen, company, false);
    checkSubjects(tbSubj, finder, report);
}

void runDuplicateCheck(const Components& components, Report& report, std::string_view company,
    const CheckOptions& options)
{
    components.database.setConnected(true);
    // A fresh list per call: repeats are found within one database only.
    KeyCollator collator;
    const auto finder = makeRepeatFinder(options, collator, company);
    checkSubjects(components.tbSubj, *finder, report);
}

} // namespace kontrola::check
