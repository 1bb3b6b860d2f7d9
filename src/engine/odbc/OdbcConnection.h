#pragma once
#include "engine/Driver.h"
#include "engine/StopRequest.h"
#include "engine/odbc/OdbcHandle.h"
#include "engine/odbc/OdbcTarget.h"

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

private:
    void setConnectionTimeout(SQLINTEGER attribute, int seconds);
    // A statement handle that waits at most the read timeout for data.
    std::unique_ptr<OdbcHandle> newStatement();
    // Throws for a failed `rc`, naming the read timeout when it ran out.
    void check(const OdbcHandle& statement, SQLRETURN rc) const;
    std::vector<FieldInfo> describe(const std::string& quotedTable);
    std::string quoteIdentifier(std::string_view name) const;
    std::string infoText(SQLUSMALLINT info);

    UncuttableCalls uncuttable_; // first: it covers the connect and every call until the handles go
    OdbcTarget target_;
    OdbcHandle environment_;
    OdbcHandle connection_;
    std::string quote_;
};

} // namespace kontrola::engine
