#pragma once
#include "engine/Cursor.h"
#include "engine/Driver.h"

#include <memory>
#include <string>
#include <vector>

namespace kontrola::engine {

// The request with the primary key's columns added to the columns read
// (when it names any), so the key comes with the same scan.
TableRequest withKeyColumns(const TableRequest& request, const std::vector<std::string>& keyColumns);

// A driver's cursor that also says where the table's primary key stands:
// the key columns `keyColumns` (names, in key order) found among the
// cursor's fields, ignoring case. Error when one is missing. An empty list
// gives the cursor as it is.
std::unique_ptr<Cursor> withKeyColumns(std::unique_ptr<Cursor> cursor, const std::vector<std::string>& keyColumns,
    const std::string& tableName);

} // namespace kontrola::engine
