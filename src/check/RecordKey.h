#pragma once
#include "check/RecordIdentity.h"
#include "engine/Table.h"

#include <vector>

namespace kontrola::check {

// The current record's primary-key values, column by column in key order;
// the table must have been opened with its primary key read.
void readRecordKey(engine::Table& table, std::vector<KeyValue>& key);

} // namespace kontrola::check
