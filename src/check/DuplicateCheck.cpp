#include "check/DuplicateCheck.h"

#include "check/CheckRun.h"
#include "check/ExactFinder.h"
#include "check/KeyCollator.h"
#include "check/RecordKey.h"
#include "engine/Database.h"

namespace kontrola::check {

void checkSubjects(engine::Table& tbSubj, RepeatFinder& finder, Report& report, bool identity)
{
    tbSubj.setPrimaryKeyRead(identity);
    tbSubj.open();
    RecordIdentity record;
    while (!tbSubj.eof()) {
        ++record.position;
        if (identity)
            readRecordKey(tbSubj, record.key);
        finder.add(tbSubj.fieldText("Naziv"), record, report);
        tbSubj.next();
    }
    finder.finish(report);
    tbSubj.close();
}

void checkSubjects(engine::Table& tbSubj, SeenNames& seen, Report& report, std::string_view company)
{
    ExactFinder finder(seen, company, false);
    checkSubjects(tbSubj, finder, report, false);
}

void runDuplicateCheck(const Components& components, Report& report, std::string_view company,
    const CheckOptions& options)
{
    components.database.setConnected(true);
    // A fresh list per call: repeats are found within one database only.
    KeyCollator collator;
    const auto finder = makeRepeatFinder(options, collator, company);
    checkSubjects(components.tbSubj, *finder, report, options.recordIdentity);
}

} // namespace kontrola::check
