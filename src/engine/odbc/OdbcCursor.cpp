#include "engine/odbc/OdbcCursor.h"

#include "engine/Error.h"

namespace kontrola::engine {

OdbcCursor::OdbcCursor(std::unique_ptr<OdbcHandle> statement, std::vector<FieldInfo> fields, OdbcTarget target,
    std::string table)
    : statement_(std::move(statement)), fields_(std::move(fields)), target_(std::move(target)),
      table_(std::move(table)), row_(fields_.size())
{
    first();
}

void OdbcCursor::check(SQLRETURN rc) const
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (statement_->hasState("HYT"))
        throw Error(target_.timeoutFailure(false));
    throw Error(target_.readFailure(table_, statement_->failure()));
}

void OdbcCursor::first()
{
    if (open_) {
        statement_->check(SQLFreeStmt(statement_->get(), SQL_CLOSE));
        open_ = false;
    }
    check(SQLExecute(statement_->get()));
    open_ = true;
    eof_ = false;
    fetch();
}

void OdbcCursor::next()
{
    if (eof_)
        return;
    fetch();
}

void OdbcCursor::fetch()
{
    const SQLRETURN rc = SQLFetch(statement_->get());
    if (rc == SQL_NO_DATA) {
        eof_ = true;
        return;
    }
    check(rc);
    for (std::size_t column = 0; column < fields_.size(); ++column)
        readColumn(static_cast<SQLUSMALLINT>(column + 1), row_[column]);
}

std::string_view OdbcCursor::text(std::size_t column)
{
    if (eof_)
        throw Error("The cursor stands at the end of the table: there is no record to read");
    if (column >= row_.size())
        throw Error("The cursor has no column " + std::to_string(column + 1));
    return row_[column];
}

void OdbcCursor::readColumn(SQLUSMALLINT column, std::string& into)
{
    // Read in pieces, so a value of any length arrives whole.
    constexpr std::size_t pieceUnits = 512;
    SQLWCHAR piece[pieceUnits];
    wide_.clear();
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement_->get(), column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc);
        if (indicator == SQL_NULL_DATA) {
            into.clear();
            return;
        }
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO
            && (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) >= sizeof piece);
        if (truncated) {
            wide_.append(piece, pieceUnits - 1);
            continue;
        }
        wide_.append(piece, static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
        break;
    }
    into = fromOdbcWide(wide_);
}

} // namespace kontrola::engine
