#include "engine/odbc/OdbcConnection.h"

#include "engine/Error.h"
#include "engine/KeyedCursor.h"
#include "engine/ParamLine.h"
#include "engine/odbc/OdbcConnectionString.h"
#include "engine/odbc/OdbcCursor.h"
#include "engine/odbc/OdbcPrimaryKey.h"
#include "engine/odbc/OdbcText.h"

#include <algorithm>
#include <cctype>

namespace kontrola::engine {

namespace {

// The environment, set to ODBC 3 behaviour, as the parent of the connection.
SQLHANDLE odbc3Environment(const OdbcHandle& environment)
{
    environment.check(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
        reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    return environment.get();
}

FieldType fieldTypeOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR: return FieldType::String;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return FieldType::Memo;
    case SQL_TINYINT: case SQL_SMALLINT: return FieldType::SmallInt;
    case SQL_INTEGER: case SQL_BIGINT: return FieldType::Integer;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return FieldType::Float;
    case SQL_DECIMAL: case SQL_NUMERIC: return FieldType::BCD;
    case SQL_TYPE_DATE: case SQL_DATE: return FieldType::Date;
    case SQL_TYPE_TIME: case SQL_TIME: return FieldType::Time;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return FieldType::Timestamp;
    case SQL_BIT: return FieldType::Boolean;
    case SQL_BINARY: case SQL_VARBINARY: return FieldType::Bytes;
    case SQL_LONGVARBINARY: return FieldType::Blob;
    default: return FieldType::Other;
    }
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

void OdbcConnection::check(const OdbcHandle& statement, SQLRETURN rc) const
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && statement.hasState("HYT"))
        throw Error(target_.timeoutFailure(false));
    statement.check(rc);
}

OdbcConnection::OdbcConnection(const ConnectRequest& request)
    : target_(OdbcTarget::forRequest(request)),
      environment_(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
      connection_(SQL_HANDLE_DBC, odbc3Environment(environment_))
{
    const OdbcConnectionString connectionString = OdbcConnectionString::forAlias(request.params, request.password);

    // Ask for a read-only connection before it opens, so a driver can open
    // the database that way; every read also goes through SELECTs of our own.
    connection_.check(SQLSetConnectAttrW(connection_.get(), SQL_ATTR_ACCESS_MODE,
        reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0));
    // The login timeout covers the whole connect, login included (FreeTDS
    // keeps to it only with a fixed TDS version); the connection timeout is
    // for requests other than statements, where a driver honours it.
    setConnectionTimeout(SQL_ATTR_LOGIN_TIMEOUT, target_.connectTimeout);
    setConnectionTimeout(SQL_ATTR_CONNECTION_TIMEOUT, target_.readTimeout);

    OdbcWideText text = toOdbcWide(connectionString.text());
    const SQLRETURN connected = SQLDriverConnectW(connection_.get(), nullptr, text.data(), SQL_NTS, nullptr, 0,
        nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(connected)) {
        if (connection_.hasState("HYT"))
            throw Error(target_.timeoutFailure(true));
        std::string reason = connection_.failure(request.password);
        if (usesFreeTdsDriver(request.params) && missingDriver(connection_, reason))
            reason += "\nThe FreeTDS ODBC driver is missing: install the package tdsodbc.";
        throw Error(target_.connectFailure(reason));
    }

    quote_ = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
    if (quote_ == " ")
        quote_.clear();

    // Dirty read where the driver offers it: reading takes no locks.
    SQLUINTEGER isolations = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(connection_.get(), SQL_TXN_ISOLATION_OPTION, &isolations, sizeof isolations, nullptr))
        && (isolations & SQL_TXN_READ_UNCOMMITTED))
        connection_.check(SQLSetConnectAttrW(connection_.get(), SQL_ATTR_TXN_ISOLATION,
            reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), 0));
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

std::vector<FieldInfo> OdbcConnection::describe(const std::string& quotedTable)
{
    const auto handle = newStatement();
    const OdbcHandle& statement = *handle;
    OdbcWideText sql = toOdbcWide("SELECT * FROM " + quotedTable + " WHERE 1=0");
    check(statement, SQLExecDirectW(statement.get(), sql.data(), static_cast<SQLINTEGER>(sql.size())));
    SQLSMALLINT count = 0;
    statement.check(SQLNumResultCols(statement.get(), &count));
    std::vector<FieldInfo> fields;
    for (SQLUSMALLINT column = 1; column <= count; ++column) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        statement.check(SQLDescribeColW(statement.get(), column, name, 256, &nameLength, &sqlType, &size,
            &digits, &nullable));
        FieldInfo field;
        field.name = fromOdbcWide(name, std::min<std::size_t>(static_cast<std::size_t>(nameLength), 255));
        field.type = fieldTypeOf(sqlType);
        field.size = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::unique_ptr<Cursor> OdbcConnection::openTable(const TableRequest& asked)
{
    const std::vector<std::string> key = asked.primaryKey ? odbcPrimaryKey(connection_.get(), asked.tableName)
                                                          : std::vector<std::string>{};
    const TableRequest request = withKeyColumns(asked, key);
    const std::string table = quoteIdentifier(request.tableName);
    std::vector<FieldInfo> all = describe(table);

    // Only the asked-for columns the table has, spelt as the table spells them.
    std::vector<FieldInfo> chosen;
    if (request.columns.empty()) {
        chosen = std::move(all);
    } else {
        for (const auto& wanted : request.columns)
            for (const auto& field : all) {
                bool already = false;
                for (const auto& taken : chosen)
                    already = already || taken.name == field.name;
                if (!already && equalsIgnoreAsciiCase(field.name, wanted)) {
                    chosen.push_back(field);
                    break;
                }
            }
    }

    // With no column to read the records are still walked, so that asking a
    // record for a missing column fails where a record exists.
    std::string list;
    for (const auto& field : chosen)
        list += (list.empty() ? "" : ", ") + quoteIdentifier(field.name);
    if (list.empty())
        list = "1";

    auto statement = newStatement();
    statement->check(SQLSetStmtAttrW(statement->get(), SQL_ATTR_CURSOR_TYPE,
        reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0));
    statement->check(SQLSetStmtAttrW(statement->get(), SQL_ATTR_CONCURRENCY,
        reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0));
    OdbcWideText sql = toOdbcWide("SELECT " + list + " FROM " + table);
    statement->check(SQLPrepareW(statement->get(), sql.data(), static_cast<SQLINTEGER>(sql.size())));
    return withKeyColumns(
        std::make_unique<OdbcCursor>(std::move(statement), std::move(chosen), target_, request.tableName), key,
        request.tableName);
}

} // namespace kontrola::engine
