/*
 * Creates SQLite files and reads single columns back through the sqlite3 C API. Each public
 * function opens its own handle with open() and closes it before returning or reporting an SQL
 * error, so calls share no state. Errors are thrown as std::runtime_error with SQLite's text.
 */
#include "SqliteFile.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

sqlite3* open(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        // A failed open may still give a handle, which holds the text and must be closed. The text
        // is copied first.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("sqlite3_open " + file.string() + ": " + message);
    }
    return db;
}

} // namespace

void makeSqliteFile(const std::filesystem::path& file, const std::vector<std::string>& statements)
{
    sqlite3* db = open(file);
    for (const auto& sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            // SQLite allocated the message, so sqlite3_free must release it.
            sqlite3_free(message);
            sqlite3_close(db);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    sqlite3_close(db);
}

std::vector<std::string> sqliteColumn(const std::filesystem::path& file, const std::string& query)
{
    sqlite3* db = open(file);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::string text = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(query + ": " + text);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // NULL becomes an empty string.
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}
