#pragma once
#include "engine/firebird/FirebirdAttachment.h"

#include <memory>
#include <string>
#include <vector>

namespace kontrola::engine {

// The columns of a table's primary key in key order, from the system tables
// (the PRIMARY KEY constraint's index segments by position), as UTF-8;
// empty when the table has none. `table` is named as the system tables
// store it (upper case for an unquoted name).
std::vector<std::string> firebirdPrimaryKey(const std::shared_ptr<FirebirdAttachment>& attachment,
    const std::string& table, int legacyCodePage);

} // namespace kontrola::engine
