#pragma once
#include "check/RepeatFinder.h"
#include "check/Report.h"
#include "check/SeenNames.h"
#include "engine/Table.h"

#include <string_view>

namespace kontrola::check {

// The reading part of the duplicate-name check: opens tbSubj, reads Naziv of
// every record front to back, hands each to the finder (which reports the
// repeats), and closes the table. With `identity`, each record's position
// and primary-key values go with its name. runDuplicateCheck connects first
// and makes the finder of its options.
void checkSubjects(engine::Table& tbSubj, RepeatFinder& finder, Report& report, bool identity);

// The same with the exact match over a seen-names list the caller makes.
void checkSubjects(engine::Table& tbSubj, SeenNames& seen, Report& report, std::string_view company);

} // namespace kontrola::check
