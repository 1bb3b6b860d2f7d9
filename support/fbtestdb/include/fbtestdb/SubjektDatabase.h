#pragma once
#include "fbtestdb/EmbeddedDatabase.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kontrola::fbtestdb {

struct SubjektOptions {
    std::string characterSet = "UTF8"; // the database's: UTF8, WIN1250, NONE, ...
    std::string tableName = "SUBJEKT";
    bool nazivColumn = true;           // false: the table lacks NAZIV
    int sqlDialect = 3;                // 1: an old InterBase database (createSubjektDatabase only)
};

// The columns of the SUBJEKT table made here, in order:
//   ID INTEGER NOT NULL PRIMARY KEY  (1, 2, 3, ...)
//   SIFRA CHAR(8)                    "S0000001", ...
//   NAZIV VARCHAR(120)               the given name
//   NASLOV VARCHAR(80), KRAJ VARCHAR(40)
//   DAVCNA CHAR(10)                  ten digits
//   DATUM DATE                       2001-01-01 plus ID days
//   PROMET NUMERIC(15,2)             ID * 1.25
// Row i (from 0) holds ID i+1 and name i.

// Adds the SUBJEKT table to an open database and fills it.
void addSubjektTable(EmbeddedDatabase& database, const std::vector<std::string>& names,
                     const SubjektOptions& options = {});
void addSubjektTable(EmbeddedDatabase& database, std::size_t count,
                     const std::function<std::string(std::size_t)>& nameAt,
                     const SubjektOptions& options = {});

// Makes a new database file holding only the filled SUBJEKT table, detached on return.
void createSubjektDatabase(const std::filesystem::path& file, const std::vector<std::string>& names,
                           const SubjektOptions& options = {});
void createSubjektDatabase(const std::filesystem::path& file, std::size_t count,
                           const std::function<std::string(std::size_t)>& nameAt,
                           const SubjektOptions& options = {});

} // namespace kontrola::fbtestdb
