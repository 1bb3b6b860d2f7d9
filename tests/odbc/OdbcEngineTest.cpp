// An MSSQL alias read through the engine's connection and table components,
// as a check run does it, with the SQLite ODBC driver standing in for MS SQL.
#include "SqliteFile.h"
#include "TempDir.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Table.h"

#include <gtest/gtest.h>

using namespace kontrola::engine;
using kontrola::testing::ScopedEnv;
using kontrola::testing::TempDir;

namespace {

// Each test starts with two SQLite files and an engine.ini that the engine finds through
// KONTROLA_ENGINE_CONFIG; the alias in it points at the first file. names() then takes the usual
// path of connecting, opening the table, walking it to the end and closing it. Tests change the
// files or the connection's parameters before that, because the constructor prepares the
// components but doesn't connect.
class OdbcEngine : public testing::Test {
protected:
    OdbcEngine()
        : first_(folder_ / "firma1.db"), second_(folder_ / "firma2.db"),
          config_(folder_.write("engine.ini",
              "[alias ZORVAKSQL]\nTYPE = MSSQL\nSERVER NAME = sql1\nDATABASE NAME = " + first_.string()
                  + "\nUSER NAME = zorvak\nODBC DRIVER = SQLite3\n")),
          env_("KONTROLA_ENGINE_CONFIG", config_.string())
    {
        makeSqliteFile(first_, {"CREATE TABLE SUBJEKT (Sifra INTEGER, Naziv VARCHAR(60))",
            "INSERT INTO SUBJEKT VALUES (1, 'Šola Žiri')", "INSERT INTO SUBJEKT VALUES (2, NULL)",
            "INSERT INTO SUBJEKT VALUES (3, 'ŠOLA ŽIRI')"});
        makeSqliteFile(second_, {"CREATE TABLE SUBJEKT (Naziv VARCHAR(60))",
            "INSERT INTO SUBJEKT VALUES ('Čistilnica')"});
        // Spelled unlike the ZORVAKSQL of the configuration; the alias must be found regardless of
        // case.
        database_.setAliasName("ZorvakSql");
        database_.params() = {"USER NAME=sa"};
        subjects_.setDatabase(&database_);
        subjects_.setTableName("SUBJEKT");
        subjects_.setColumnsRead({"Naziv"});
    }

    std::vector<std::string> names()
    {
        // Also reached with the connection already open, when a test calls names() twice.
        database_.setConnected(true);
        subjects_.open();
        std::vector<std::string> values;
        for (; !subjects_.eof(); subjects_.next())
            values.emplace_back(subjects_.fieldText("NAZIV"));
        subjects_.close();
        return values;
    }

    // The order of these members matters: the paths come from folder_, config_ writes first_ into
    // its text, and env_ needs config_. On the way out the table goes before its database, and
    // both before the folder that holds their files.
    TempDir folder_;
    std::filesystem::path first_, second_, config_;
    ScopedEnv env_;
    Database database_;
    Table subjects_{"tbSubj"};
};

TEST_F(OdbcEngine, ReadsTheAliasDatabase)
{
    EXPECT_EQ(names(), (std::vector<std::string>{"Šola Žiri", "", "ŠOLA ŽIRI"}));
    EXPECT_TRUE(database_.connected()); // the connection outlives its table
}

TEST_F(OdbcEngine, RegisterLineOverridesTheDatabase)
{
    // Added before connecting, so it takes the place of the DATABASE NAME in the configuration;
    // the single row of the second file shows which one was read.
    database_.params().push_back("DATABASE NAME=" + second_.string());
    EXPECT_EQ(names(), std::vector<std::string>{"Čistilnica"});
}

TEST_F(OdbcEngine, MissingColumnFailsOnlyWhenARecordIsRead)
{
    makeSqliteFile(first_, {"DROP TABLE SUBJEKT", "CREATE TABLE SUBJEKT (Ime TEXT)"});
    // With no rows, no field is ever asked for, so the missing Naziv goes unnoticed.
    EXPECT_TRUE(names().empty());

    makeSqliteFile(first_, {"INSERT INTO SUBJEKT VALUES ('x')"});
    try {
        names();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "tbSubj: Field 'NAZIV' not found");
    }
}

TEST_F(OdbcEngine, MissingTableFailsOnOpen)
{
    makeSqliteFile(first_, {"DROP TABLE SUBJEKT"});
    database_.setConnected(true);
    try {
        // Connecting succeeded because the file itself is there; the missing table shows only
        // here.
        subjects_.open();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("SUBJEKT"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(subjects_.active());
}

} // namespace
