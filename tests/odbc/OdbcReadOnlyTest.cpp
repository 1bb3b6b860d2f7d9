// The read-only request, seen in the driver manager's own trace. unixODBC
// reads where its odbcinst.ini lives once per process, so this test has a
// program of its own that points it at a set-up of the test's own first.
#include "SqliteFile.h"
#include "TempDir.h"

#include "engine/odbc/OdbcDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kontrola::engine;

namespace {

// The SQLite driver ignores the access mode and SQL Server drivers take it
// as a hint only, so no driver here can show a refused write; what is checked
// is that the request is made, before the connection opens.
TEST(OdbcReadOnly, AsksForReadOnlyAccessBeforeConnecting)
{
    kontrola::testing::TempDir folder;
    const auto database = folder / "z.db";
    makeSqliteFile(database, {"CREATE TABLE SUBJEKT (Naziv TEXT)", "INSERT INTO SUBJEKT VALUES ('Žiri')"});
    const auto trace = folder / "trace.log";
    const auto ini = folder.write("ini/odbcinst.ini",
        "[ODBC]\nTrace = Yes\nTraceFile = " + trace.string() + "\n\n[SQLite3]\nDriver = " SQLITE_ODBC_DRIVER "\n");
    {
        kontrola::testing::ScopedEnv sysIni("ODBCSYSINI", ini.parent_path().string());
        ConnectRequest request;
        request.params = {{"DATABASE NAME", database.string()}, {"ODBC DRIVER", "SQLite3"}};
        auto connection = makeOdbcDriver()->connect(request);
        auto cursor = connection->openTable({"SUBJEKT", {"Naziv"}});
        ASSERT_FALSE(cursor->eof());
        EXPECT_EQ(cursor->text(0), "Žiri");
    }
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    const auto request = log.find("Attribute = SQL_ATTR_ACCESS_MODE\n\t\t\tValue = 0x1\n");
    const auto connecting = log.find("SQLDriverConnectW");
    ASSERT_NE(request, std::string::npos) << log;
    ASSERT_NE(connecting, std::string::npos) << log;
    EXPECT_LT(request, connecting);
}

} // namespace
