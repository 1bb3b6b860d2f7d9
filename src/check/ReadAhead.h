#pragma once
#include "check/RecordIdentity.h"
#include "engine/Table.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kontrola::check {

// The one place where a check reads and keys at the same time: a worker
// thread moves the table's cursor and copies each record's name (and key
// values, with `identity`) into batches; this thread hands the records to
// `each` in table order, so whatever `each` calls (the finder, the report)
// stays on the caller's thread. A batch's text lives until all its records
// were handed on.
//
// The table is open; reading starts at its current record, which is
// `position` (the 1-based position of the record before it). A failure of
// the cursor reaches the caller after every record read before it, as the
// same exception; a failure of `each` stops the worker before it leaves.
// The table is used by the worker only while this call runs.
void readAhead(engine::Table& table, bool identity, std::uint64_t position,
    const std::function<void(std::string_view name, const RecordIdentity& record)>& each);

} // namespace kontrola::check
