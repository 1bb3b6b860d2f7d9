#pragma once
#include "engine/Cursor.h"
#include "engine/EngineConfig.h"
#include "engine/ParamLine.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

// What a driver needs to open one connection: the alias's parameters with the
// connection's overrides already applied, and the login password.
struct ConnectRequest {
    std::string aliasName;
    std::string driverName;
    ParamList params;       // effective alias parameters, TYPE excluded
    std::string password;   // empty when none was given
    DriveMap drives;        // for local paths
    int defaultCodePage = 0; // [engine] CODE PAGE
};

// The table and the columns its owner will read; an empty list means every
// column. A driver may fetch only these; a column the table lacks is simply
// left out of the cursor's fields.
struct TableRequest {
    std::string tableName;
    std::vector<std::string> columns;
    // Also deliver the columns of the table's primary key, and say which
    // they are (Cursor::keyColumns).
    bool primaryKey = false;
};

// One open database.
class Connection {
public:
    virtual ~Connection() = default;
    virtual std::unique_ptr<Cursor> openTable(const TableRequest& request) = 0;
    // Whether its tables are read without locks (dirty reads), so that a
    // scan that meets a page being split may deliver a record twice.
    virtual bool readsUncommitted() const { return false; }
};

// Where a connection would lead, as its driver reads the parameters, found
// without connecting.
struct DatabaseTarget {
    enum class Type { File, Server, Folder, DataSource };
    Type type = Type::File;
    // Server: the host (with port or instance); DataSource: the data source name.
    std::string server;
    // File, Folder: the local path, after [drives]; Server, DataSource: the
    // database there (empty: the login's default).
    std::string database;
    // The path as the parameter gives it, when [drives] mapped it.
    std::string written;
    // Why it cannot be reached as given (a drive that is not mapped); empty
    // when nothing is known to be wrong.
    std::string problem;

    // "file /srv/f.fdb", "folder C:\ZORVAK\F1 (/srv/c/ZORVAK/F1)",
    // "database Zorvak on server host:1433", "data source Z"; the problem
    // follows after ": ".
    std::string text() const;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::unique_ptr<Connection> connect(const ConnectRequest& request) = 0;
    // Every alias parameter the driver reads (names in upper case); a
    // configuration check finds other names here as misspelt.
    virtual std::span<const std::string_view> knownParams() const = 0;
    virtual DatabaseTarget target(const ConnectRequest& request) const = 0;
};

// The driver for a driver name (TYPE), or nullptr when there is none.
std::unique_ptr<Driver> makeDriver(std::string_view driverName);
// The driver names makeDriver knows, in the order the documentation gives them.
std::span<const std::string_view> driverNames();
// Where a connect with this request would lead, by its driver (the driver
// named as a problem when the engine has none of that name).
DatabaseTarget targetOf(const ConnectRequest& request);

// What the drivers must set up in the process before any thread starts (the
// environment FreeTDS reads): first thing in a program's main.
void prepareDrivers();
// What the drivers set up on first use and that changes the process's
// environment (the embedded engine's root in $FIREBIRD): called before worker
// threads start, as a setenv races every other thread's getenv.
void prepareDriversForWorkers();

} // namespace kontrola::engine
