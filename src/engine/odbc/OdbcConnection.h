#pragma once
#include "engine/Driver.h"
#include "engine/StopRequest.h"
#include "engine/odbc/OdbcHandle.h"
#include "engine/odbc/OdbcTarget.h"
#include "engine/odbc/SqlServerCatalogue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

// One read-only ODBC connection of an MSSQL alias.
class OdbcConnection : public Connection {
public:
    explicit OdbcConnection(const ConnectRequest& request);

    std::unique_ptr<Cursor> openTable(const TableRequest& request) override;
    bool readsUncommitted() const override { return readsUncommitted_; }

private:
    // A table as the server stores it: its schema (empty where the driver
    // knows none) and its name as spelt there.
    struct TableName {
        std::string schema;
        std::string name;
    };

    void connect(const ConnectRequest& request);
    void setConnectionTimeout(SQLINTEGER attribute, int seconds);
    void readUncommitted();
    // A statement handle that waits at most the read timeout for data.
    std::unique_ptr<OdbcHandle> newStatement();
    // Throws for a failed `rc`, naming the read timeout when it ran out;
    // other failures lead with `context` (the alias, what was done, where).
    void check(const OdbcHandle& statement, SQLRETURN rc, const std::string& table) const;
    // The table, its columns and (with `primaryKey`) its key: on SQL Server
    // from its catalogue in one batch, which also sets the isolation; with
    // another driver by the name as given, a probe of its columns and the
    // driver's primary-key catalogue.
    SqlServerTable findTable(const std::string& table, bool primaryKey);
    std::vector<std::string> columnNames(const std::string& quotedTable, const std::string& table);
    std::string quoteIdentifier(std::string_view name) const;
    std::string quoteTable(const TableName& table) const;
    std::string infoText(SQLUSMALLINT info);

    UncuttableCalls uncuttable_; // first: it covers the connect and every call until the handles go
    OdbcTarget target_;
    OdbcHandle environment_;
    OdbcHandle connection_;
    std::string quote_;
    // SQL Server (by FreeTDS or another driver): its catalogue finds tables
    // whatever the case of their names, and statements set the isolation.
    bool sqlServer_ = false;
    bool readsUncommitted_ = false;
};

} // namespace kontrola::engine
