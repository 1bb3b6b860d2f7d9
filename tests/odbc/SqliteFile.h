#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Makes an SQLite database file by running SQL statements through SQLite
// itself, apart from the ODBC path under test.
void makeSqliteFile(const std::filesystem::path& file, const std::vector<std::string>& statements);

// The rows of a one-column query, read the same way (to see what a write did).
std::vector<std::string> sqliteColumn(const std::filesystem::path& file, const std::string& query);
