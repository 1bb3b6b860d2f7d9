#pragma once
#include "check/Report.h"
#include "check/SeenNames.h"
#include "engine/Table.h"

#include <string_view>

namespace kontrola::check {

// The reading part of the duplicate-name check, over a seen-names list the
// caller makes: opens tbSubj, reads Naziv of every record front to back,
// adds a repeat for each record whose key was seen, and closes the table.
// runDuplicateCheck connects first and uses the hash table.
void checkSubjects(engine::Table& tbSubj, SeenNames& seen, Report& report, std::string_view company);

} // namespace kontrola::check
