#pragma once
#include <sql.h>

#include <string>
#include <vector>

namespace kontrola::engine {

// The columns of a table's primary key in key order, from the driver's
// primary-key catalogue (SQLPrimaryKeys); empty when the table has none.
std::vector<std::string> odbcPrimaryKey(SQLHDBC connection, const std::string& table);

} // namespace kontrola::engine
