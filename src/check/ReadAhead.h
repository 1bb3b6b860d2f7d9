#pragma once
#include "check/PreparedNames.h"
#include "check/RecordIdentity.h"
#include "engine/Table.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>
#include <string_view>

namespace kontrola::check {

// The one place where a check reads and keys at the same time: a worker
// thread moves the table's cursor and copies each record's name (and key
// values, with `identity`) into batches; this thread hands the batches to
// `each` in table order, so whatever `each` calls (the finder, the report)
// stays on the caller's thread. A batch's text lives until `each` returns.
//
// The table is open; reading starts at its current record, which is
// `position` (the 1-based position of the record before it). A failure of
// the cursor reaches the caller after every record read before it, as the
// same exception; a failure of `each` stops the worker before it leaves.
// The table is used by the worker only while this call runs.
//
// `each` gets a batch's names, the position of its first record, with
// `identity` each record's key values (which it may take), and with a
// `preparer` the work it did on the batch on the worker (nullptr where
// reading failed in the batch). The preparer works on the batch's first
// names only, as many as keep both threads busy; `each` prepares the rest.
using ReadBatch = std::function<void(std::span<const std::string_view> names, std::uint64_t firstPosition,
    std::span<std::vector<KeyValue>> keys, const PreparedNames* prepared)>;
void readAhead(engine::Table& table, bool identity, std::uint64_t position, NamePreparer* preparer,
    const ReadBatch& each);

} // namespace kontrola::check
