// Without FreeTDS the failure says which package to install. Alone in its
// program: the driver manager keeps a driver it loaded once.
#include "TempDir.h"

#include "engine/Database.h"
#include "engine/Error.h"

#include <gmock/gmock.h>

using namespace kontrola::engine;
using kontrola::testing::ScopedEnv;
using kontrola::testing::TempDir;
using ::testing::HasSubstr;

namespace {

// The driver manager finds no FreeTDS: not in odbcinst.ini, or its library gone.
TEST(TdsDriver, MissingFreeTdsNamesThePackage)
{
    for (const std::string drivers : {"", "[FreeTDS]\nDriver = /nonexistent/libtdsodbc.so\n"}) {
        TempDir folder;
        folder.write("odbcinst.ini", drivers);
        folder.write("odbc.ini", "");
        const auto config = folder.write("engine.ini",
            "[alias ZorvakSQL]\nTYPE = MSSQL\nSERVER NAME = 127.0.0.1:1\nDATABASE NAME = Zorvak\nUSER NAME = sa\n");
        ScopedEnv odbc("ODBCSYSINI", folder.path().string());
        ScopedEnv engine("KONTROLA_ENGINE_CONFIG", config.string());
        Database database;
        database.setAliasName("ZorvakSQL");
        try {
            database.setConnected(true);
            FAIL() << "connected";
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), HasSubstr("Alias ZorvakSQL: cannot connect to database Zorvak on server 127.0.0.1:1.\n"));
            EXPECT_THAT(error.what(), HasSubstr("\nThe FreeTDS ODBC driver is missing: install the package tdsodbc."));
        }
    }
}

} // namespace
