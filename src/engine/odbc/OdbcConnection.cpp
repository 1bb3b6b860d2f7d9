#include "engine/odbc/OdbcConnection.h"

#include "engine/Error.h"
#include "engine/KeyedCursor.h"
#include "engine/ParamLine.h"
#include "engine/odbc/OdbcConnectionString.h"
#include "engine/odbc/OdbcCursor.h"
#include "engine/odbc/OdbcFailure.h"
#include "engine/odbc/OdbcInstance.h"
#include "engine/odbc/OdbcPrimaryKey.h"
#include "engine/odbc/OdbcSecurity.h"
#include "engine/odbc/OdbcText.h"
#include "engine/odbc/SqlServerCatalogue.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

namespace kontrola::engine {

namespace {

// The environment, set to ODBC 3 behaviour, as the parent of the connection.
SQLHANDLE odbc3Environment(const OdbcHandle& environment)
{
    environment.check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    return environment.get();
}

// Whether the driver manager found no driver to load (IM002: not in
// odbcinst.ini; "Can't open lib": its library file is gone).
bool missingDriver(const OdbcHandle& connection, const std::string& reason)
{
    return connection.hasState("IM002") || connection.hasState("IM003")
        || reason.find("Can't open lib") != std::string::npos;
}

} // namespace

void OdbcConnection::setConnectionTimeout(SQLINTEGER attribute, int seconds)
{
    // A driver without such a timeout may refuse it (HYC00, HY092) and then
    // waits as it always did; any other refusal is a failure.
    const SQLRETURN rc = SQLSetConnectAttrW(connection_.get(), attribute,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
    if (rc != SQL_ERROR)
        return;
    if (!connection_.hasState("HYC00") && !connection_.hasState("HY092"))
        connection_.check(rc);
}

std::unique_ptr<OdbcHandle> OdbcConnection::newStatement()
{
    // The query timeout bounds each wait for the server's data, the read timeout.
    auto statement = std::make_unique<OdbcHandle>(SQL_HANDLE_STMT, connection_.get());
    const SQLRETURN rc = SQLSetStmtAttrW(statement->get(), SQL_ATTR_QUERY_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(target_.readTimeout)), 0);
    if (rc == SQL_ERROR && !statement->hasState("HYC00"))
        statement->check(rc);
    return statement;
}

void OdbcConnection::check(const OdbcHandle& statement, SQLRETURN rc, const std::string& table) const
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (statement.hasState("HYT"))
        throw Error(target_.timeoutFailure(false));
    throw Error(target_.openFailure(table, statement.failure()));
}

OdbcConnection::OdbcConnection(const ConnectRequest& request)
    : target_(OdbcTarget::forRequest(request)),
      environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
      connection_(SQL_HANDLE_DBC, odbc3Environment(environment_))
{
    connect(request);

    quote_ = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    if (quote_ == " ")
        quote_.clear();
    // Known from the login's answer: no request to the server.
    sqlServer_ = infoText(SQL_DBMS_NAME).find("SQL Server") != std::string::npos;
    readUncommitted();
}

void OdbcConnection::connect(const ConnectRequest& request)
{
    const OdbcSecurity security = OdbcSecurity::forRequest(request);
    const bool freeTds = usesFreeTdsDriver(request.params);
    const std::string lead = "Alias " + request.aliasName + ": ";
    if (!freeTds && (security.encryptGiven || !security.caFile.empty()))
        throw Error(lead + "ENCRYPT and CA FILE are FreeTDS's; with another ODBC driver, set encryption in its"
                           " data source (ODBC DSN)");
    if (!security.caFile.empty() && (!target_.dsn.empty() || target_.server.empty()))
        throw Error(lead + "a CA FILE needs the server named in SERVER NAME, not by an ODBC DSN");

    // A named instance: its port from the SQL Server Browser, within the
    // connect timeout, which the connect itself then has the rest of.
    const auto started = std::chrono::steady_clock::now();
    const std::chrono::seconds connectWait(target_.connectTimeout);
    std::optional<int> port;
    const auto named = namedInstance(target_.server);
    if (freeTds && target_.dsn.empty() && named)
        port = instancePort(*named, browserPort(request), connectWait, request.aliasName, "CONNECT TIMEOUT");
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    const int loginSeconds = static_cast<int>(std::max<std::chrono::seconds::rep>(1, (connectWait - spent).count()));

    const OdbcConnectionString connectionString
        = OdbcConnectionString::forAlias(request.params, request.password, security, port);

    // Ask for a read-only connection before it opens, so a driver can open
    // the database that way; every read also goes through SELECTs of our own.
    connection_.check(SQLSetConnectAttrW(connection_.get(), SQL_ATTR_ACCESS_MODE,
        reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0));
    // The login timeout covers the whole connect, login included (FreeTDS
    // keeps to it only with a fixed TDS version); the connection timeout is
    // for requests other than statements, where a driver honours it.
    setConnectionTimeout(SQL_ATTR_LOGIN_TIMEOUT, loginSeconds);
    setConnectionTimeout(SQL_ATTR_CONNECTION_TIMEOUT, target_.readTimeout);

    OdbcWideText text = toOdbcWide(connectionString.text());
    const SQLRETURN connected = SQLDriverConnectW(connection_.get(), nullptr, text.data(), SQL_NTS, nullptr, 0,
        nullptr, SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(connected))
        return;
    if (connection_.hasState("HYT"))
        throw Error(target_.timeoutFailure(true) + (freeTds ? redirectionHint(target_, port) : std::string()));
    std::string reason = connection_.failure(request.password);
    if (freeTds && missingDriver(connection_, reason))
        reason += "\nThe FreeTDS ODBC driver is missing: install the package tdsodbc.";
    else if (freeTds)
        reason += encryptionHint(reason, security, target_, port);
    throw Error(target_.connectFailure(reason));
}

void OdbcConnection::readUncommitted()
{
    // Dirty read, as the engine's connection always read: reading takes no
    // locks. On SQL Server by a statement of our own, which the read timeout
    // bounds (a driver's own SET waits on a silent server for ever); it goes
    // in the batch that looks the table up, before any record is read.
    if (sqlServer_) {
        readsUncommitted_ = true;
        return;
    }
    SQLUINTEGER isolations = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(connection_.get(), SQL_TXN_ISOLATION_OPTION, &isolations, sizeof isolations, nullptr))
        && (isolations & SQL_TXN_READ_UNCOMMITTED)) {
        connection_.check(SQLSetConnectAttrW(connection_.get(), SQL_ATTR_TXN_ISOLATION,
            reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), 0));
        readsUncommitted_ = true;
    }
}

std::string OdbcConnection::infoText(SQLUSMALLINT info)
{
    SQLWCHAR buffer[64] = {};
    SQLSMALLINT bytes = 0;
    connection_.check(SQLGetInfoW(connection_.get(), info, buffer, sizeof buffer, &bytes));
    const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR), 63);
    return fromOdbcWide(buffer, units);
}

std::string OdbcConnection::quoteIdentifier(std::string_view name) const
{
    if (quote_.empty()) {
        // No quoting available: only a plain name can be sent as it is.
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                throw Error("The name " + std::string(name) + " cannot be used with this ODBC driver");
        return std::string(name);
    }
    std::string quoted = quote_;
    for (std::size_t at = 0; at < name.size(); ++at) {
        quoted += name[at];
        if (name.compare(at, quote_.size(), quote_) == 0) {
            quoted.append(name.substr(at + 1, quote_.size() - 1));
            quoted += quote_;
            at += quote_.size() - 1;
        }
    }
    return quoted + quote_;
}

std::string OdbcConnection::quoteTable(const TableName& table) const
{
    return (table.schema.empty() ? std::string() : quoteIdentifier(table.schema) + ".") + quoteIdentifier(table.name);
}

SqlServerTable OdbcConnection::findTable(const std::string& table, bool primaryKey)
{
    if (sqlServer_) {
        // The table in any case of its name, as the other drivers find it, even
        // where the database's collation tells case apart; its columns and key
        // in the same round trip.
        const auto statement = newStatement();
        OdbcWideText sql = toOdbcWide(sqlServerLookupBatch(table));
        const auto checked = [&](SQLRETURN rc) { check(*statement, rc, table); };
        checked(SQLExecDirectW(statement->get(), sql.data(), static_cast<SQLINTEGER>(sql.size())));
        SqlServerTable found = sqlServerTable(*statement, table, checked,
            [&](const std::string& text) { throw Error(target_.openFailure(table, text)); });
        if (!primaryKey)
            found.key.clear();
        return found;
    }
    SqlServerTable found{{}, table, columnNames(quoteIdentifier(table), table), {}};
    if (primaryKey) {
        const auto statement = newStatement();
        found.key = odbcPrimaryKey(*statement, found.schema, found.name,
            [&](SQLRETURN rc) { check(*statement, rc, table); });
    }
    return found;
}

std::vector<std::string> OdbcConnection::columnNames(const std::string& quotedTable, const std::string& table)
{
    const auto handle = newStatement();
    const OdbcHandle& statement = *handle;
    OdbcWideText sql = toOdbcWide("SELECT * FROM " + quotedTable + " WHERE 1=0");
    check(statement, SQLExecDirectW(statement.get(), sql.data(), static_cast<SQLINTEGER>(sql.size())), table);
    SQLSMALLINT count = 0;
    check(statement, SQLNumResultCols(statement.get(), &count), table);
    std::vector<std::string> names;
    for (SQLUSMALLINT column = 1; column <= count; ++column) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(statement, SQLDescribeColW(statement.get(), column, name, 256, &nameLength, &sqlType, &size, &digits,
            &nullable), table);
        names.push_back(fromOdbcWide(name, std::min<std::size_t>(static_cast<std::size_t>(nameLength), 255)));
    }
    return names;
}

std::unique_ptr<Cursor> OdbcConnection::openTable(const TableRequest& asked)
{
    const SqlServerTable found = findTable(asked.tableName, asked.primaryKey);
    const TableRequest request = withKeyColumns(asked, found.key);

    // Only the asked-for columns the table has, spelt as the table spells
    // them; none asked for: every column.
    std::string list;
    if (request.columns.empty()) {
        list = "*";
    } else {
        std::vector<std::string> chosen;
        for (const auto& wanted : request.columns)
            for (const auto& column : found.columns) {
                if (std::find(chosen.begin(), chosen.end(), column) == chosen.end()
                    && equalsIgnoreAsciiCase(column, wanted)) {
                    chosen.push_back(column);
                    break;
                }
            }
        for (const auto& column : chosen)
            list += (list.empty() ? "" : ", ") + quoteIdentifier(column);
    }
    // With no column to read the records are still walked, so that asking a
    // record for a missing column fails where a record exists.
    const bool described = !list.empty();
    if (list.empty())
        list = "1";

    auto statement = newStatement();
    statement->check(SQLSetStmtAttrW(statement->get(), SQL_ATTR_CURSOR_TYPE,
        reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0));
    statement->check(SQLSetStmtAttrW(statement->get(), SQL_ATTR_CONCURRENCY,
        reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0));
    return withKeyColumns(std::make_unique<OdbcCursor>(std::move(statement),
                              "SELECT " + list + " FROM " + quoteTable({found.schema, found.name}), described,
                              target_, request.tableName),
        found.key, request.tableName);
}

} // namespace kontrola::engine
