#pragma once
#include "engine/odbc/OdbcHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace kontrola::engine {

// A table or view as SQL Server's catalogue lists it: its schema and name as
// spelt there, its columns in their order, its primary key's columns in key
// order (empty without one).
struct SqlServerTable {
    std::string schema;
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> key;
};

// One batch, one round trip: the connection's reads set to take no locks
// (READ UNCOMMITTED), then every table and view whose name is `table`
// whatever its case, with its columns, their places in the primary key (as
// sp_pkeys reads them: the primary key's index) and the login's default
// schema. The catalogue's names are written in lower case, as a
// case-sensitive database wants them.
std::string sqlServerLookupBatch(const std::string& table);

// The table the batch found, run on `statement`: in the login's default
// schema first, else in the one schema that has it. `check` throws for a
// failed call; `fail` throws the failure of the lookup with its text.
SqlServerTable sqlServerTable(const OdbcHandle& statement, const std::string& table,
    const std::function<void(SQLRETURN)>& check, const std::function<void(const std::string&)>& fail);

} // namespace kontrola::engine
