#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::checktest {

// An SQLite database file with a SUBJEKT table (Sifra, Naziv) holding the
// given names, written through SQLite itself; read back through the SQLite
// ODBC driver it stands in for an MS SQL database.
void writeSqliteSubjekt(const std::filesystem::path& file, const std::vector<std::optional<std::string>>& names);

} // namespace kontrola::checktest
