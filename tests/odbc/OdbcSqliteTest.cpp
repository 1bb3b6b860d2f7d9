// The ODBC driver end to end through unixODBC and the SQLite ODBC driver,
// chosen with ODBC DRIVER: the same code that reaches MS SQL through FreeTDS.
#include "SqliteFile.h"
#include "TempDir.h"

#include "engine/Error.h"
#include "engine/odbc/OdbcDriver.h"

#include <gtest/gtest.h>


using namespace kontrola::engine;

namespace {

// Builds a request that goes through the MSSQL driver name but has ODBC DRIVER pick SQLite. The
// database file travels as DATABASE NAME.
ConnectRequest sqliteRequest(const std::filesystem::path& file)
{
    ConnectRequest request;
    request.aliasName = "ZorvakSql";
    request.driverName = "MSSQL";
    request.params = {{"SERVER NAME", ""}, {"DATABASE NAME", file.string()}, {"USER NAME", "sa"},
        {"ODBC DRIVER", "SQLite3"}};
    return request;
}

// Every record's value of column 0 from the cursor's position to its end.
std::vector<std::string> readAll(Cursor& cursor)
{
    // Uses the cursor up: it is left at eof, so a caller must call first() before reading it
    // again. A NULL adds an empty string rather than being skipped, which keeps one entry per
    // record.
    std::vector<std::string> values;
    for (; !cursor.eof(); cursor.next())
        values.emplace_back(cursor.text(0));
    return values;
}

// The rows mix upper and lower case non-ASCII letters, and each of the two text columns has one
// NULL: Kraj in record 2 and Naziv in record 3.
const std::vector<std::string> subjects = {
    "CREATE TABLE SUBJEKT (Sifra INTEGER, Naziv VARCHAR(60), Kraj VARCHAR(40))",
    "INSERT INTO SUBJEKT VALUES (1, 'Čebelarstvo Šimenc', 'Žalec')",
    "INSERT INTO SUBJEKT VALUES (2, 'ČEBELARSTVO šimenc', NULL)",
    "INSERT INTO SUBJEKT VALUES (3, NULL, 'Kranj')",
    "INSERT INTO SUBJEKT VALUES (4, 'Žaga d.o.o.', 'Škofja Loka')",
};

// gtest builds a new fixture for each test, so the tests can all use the name z.db through their
// own folder member.
class OdbcSqlite : public testing::Test {
protected:
    // The SQLite handle is closed again before the path is returned, so ODBC opens a finished
    // file. A failing statement throws here, before the driver under test is involved.
    std::filesystem::path file(const std::string& name, const std::vector<std::string>& statements)
    {
        const auto path = folder.path() / name;
        makeSqliteFile(path, statements);
        return path;
    }
    // Does not create the file, so a test can also pass a path where nothing exists.
    std::unique_ptr<Connection> connect(const std::filesystem::path& path)
    {
        return makeOdbcDriver()->connect(sqliteRequest(path));
    }

    // As a fixture member it outlives the connections and cursors, which are locals of the test
    // bodies.
    kontrola::testing::TempDir folder;
};

TEST_F(OdbcSqlite, ReadsOnlyTheAskedColumnAsUnicodeWithNullEmpty)
{
    auto connection = connect(file("z.db", subjects));
    // Asked in lower case on purpose: the match ignores case, and the field reports the table's
    // spelling.
    auto cursor = connection->openTable({"SUBJEKT", {"naziv"}});

    ASSERT_EQ(cursor->fields().size(), 1u);
    EXPECT_EQ(cursor->fields()[0].name, "Naziv"); // as the table spells it
    EXPECT_EQ(cursor->fields()[0].type, FieldType::String);
    // The declared length of VARCHAR(60), not the length of a stored value.
    EXPECT_EQ(cursor->fields()[0].size, 60);
    EXPECT_EQ(readAll(*cursor),
        (std::vector<std::string>{"Čebelarstvo Šimenc", "ČEBELARSTVO šimenc", "", "Žaga d.o.o."}));
    EXPECT_TRUE(cursor->eof());
}

TEST_F(OdbcSqlite, FirstRunsTheTableAgainFromAnyPosition)
{
    auto connection = connect(file("z.db", subjects));
    auto cursor = connection->openTable({"SUBJEKT", {"Kraj"}});
    // Now on record 2, whose Kraj is NULL. If first() did nothing, the next check would see an
    // empty text instead of Žalec.
    cursor->next();
    cursor->first();
    EXPECT_EQ(cursor->text(0), "Žalec");
    // The values are dropped; the call only runs the cursor to its end, so that first() is also
    // tried from there.
    readAll(*cursor);
    cursor->first();
    EXPECT_EQ(readAll(*cursor), (std::vector<std::string>{"Žalec", "", "Kranj", "Škofja Loka"}));
    cursor->next(); // stays at the end
    EXPECT_TRUE(cursor->eof());
}

TEST_F(OdbcSqlite, NoColumnsAskedDeliversEveryColumnInTableOrder)
{
    auto connection = connect(file("z.db", {
        "CREATE TABLE SUBJEKT (Sifra INTEGER, Naziv TEXT, Znesek NUMERIC(10,2))",
        "INSERT INTO SUBJEKT VALUES (7, 'Vrtnarstvo Čuk', 12.5)"}));
    // An empty column list means all columns, unlike a list whose names are all missing from the
    // table.
    auto cursor = connection->openTable({"SUBJEKT", {}});

    ASSERT_EQ(cursor->fields().size(), 3u);
    EXPECT_EQ(cursor->fields()[0].name, "Sifra");
    EXPECT_EQ(cursor->fields()[1].name, "Naziv");
    EXPECT_EQ(cursor->fields()[2].name, "Znesek");
    EXPECT_EQ(cursor->text(0), "7");
    EXPECT_EQ(cursor->text(1), "Vrtnarstvo Čuk");
    // The number arrives as SQLite holds it, without padding to the two declared decimals.
    EXPECT_EQ(cursor->text(2), "12.5");
}

TEST_F(OdbcSqlite, ColumnsNeedingQuotesAreRead)
{
    // Order is an SQL keyword, Kraj poste has a space, and the doubled quote in the statement
    // makes a column named Na"ziv.
    auto connection = connect(file("z.db", {
        "CREATE TABLE SUBJEKT (\"Order\" TEXT, \"Na\"\"ziv\" TEXT, \"Kraj poste\" TEXT)",
        "INSERT INTO SUBJEKT VALUES ('a', 'b', 'c')"}));
    // Four names give three fields: "order" and "Order" match the same column, which keeps the
    // place of its first mention.
    auto cursor = connection->openTable({"SUBJEKT", {"KRAJ POSTE", "na\"ZIV", "order", "Order"}});

    ASSERT_EQ(cursor->fields().size(), 3u); // in the order asked, each once
    EXPECT_EQ(cursor->fields()[0].name, "Kraj poste");
    EXPECT_EQ(cursor->fields()[1].name, "Na\"ziv");
    EXPECT_EQ(cursor->fields()[2].name, "Order");
    EXPECT_EQ(cursor->text(0), "c");
    EXPECT_EQ(cursor->text(1), "b");
    EXPECT_EQ(cursor->text(2), "a");
}

TEST_F(OdbcSqlite, LongValuesArriveWhole)
{
    // 350 times a and 350 times ž, so 700 characters but 1050 bytes of UTF-8.
    std::string name;
    for (int i = 0; i < 700; ++i)
        name += i % 2 ? "ž" : "a";
    auto connection = connect(file("z.db", {"CREATE TABLE SUBJEKT (Naziv TEXT)",
        "INSERT INTO SUBJEKT VALUES ('" + name + "')", "INSERT INTO SUBJEKT VALUES ('kratko')"}));
    auto cursor = connection->openTable({"SUBJEKT", {"Naziv"}});
    // The short second value shows that nothing of the long one is carried over into the next
    // record.
    EXPECT_EQ(readAll(*cursor), (std::vector<std::string>{name, "kratko"}));
}

TEST_F(OdbcSqlite, EmptyTableIsAtTheEndAtOnce)
{
    auto connection = connect(file("z.db", {"CREATE TABLE SUBJEKT (Naziv VARCHAR(60))"}));
    auto cursor = connection->openTable({"SUBJEKT", {"Naziv"}});
    EXPECT_EQ(cursor->fields().size(), 1u);
    EXPECT_TRUE(cursor->eof());
    // Going back to the start of a table without records must leave the cursor at the end.
    cursor->first();
    EXPECT_TRUE(cursor->eof());
}

TEST_F(OdbcSqlite, MissingColumnIsLeftOutButRecordsAreStillWalked)
{
    auto connection = connect(file("z.db", {"CREATE TABLE SUBJEKT (Ime TEXT, Kraj TEXT)",
        "INSERT INTO SUBJEKT VALUES ('a', 'x')", "INSERT INTO SUBJEKT VALUES ('b', 'y')",
        "INSERT INTO SUBJEKT VALUES ('c', NULL)"}));

    // No asked column exists, so the cursor has no fields. It must still step through all three
    // records and not fall back to delivering every column.
    auto none = connection->openTable({"SUBJEKT", {"Naziv"}});
    EXPECT_TRUE(none->fields().empty());
    int records = 0;
    for (; !none->eof(); none->next())
        ++records;
    EXPECT_EQ(records, 3);

    // The missing name takes no place in the field list, so Kraj has index 0 although it was asked
    // second.
    auto some = connection->openTable({"SUBJEKT", {"Naziv", "kraj"}});
    ASSERT_EQ(some->fields().size(), 1u);
    EXPECT_EQ(some->fields()[0].name, "Kraj");
    EXPECT_EQ(readAll(*some), (std::vector<std::string>{"x", "y", ""}));
}

TEST_F(OdbcSqlite, MissingTableGivesTheDriversText)
{
    // The database is sound and only the table is absent, so the error has to come from opening
    // the table.
    auto connection = connect(file("z.db", {"CREATE TABLE DRUGO (Naziv TEXT)"}));
    try {
        connection->openTable({"SUBJEKT", {"Naziv"}});
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("no such table: SUBJEKT"), std::string::npos) << error.what();
    }
}

TEST_F(OdbcSqlite, MissingDatabaseFileFailsAndIsNotCreated)
{
    const auto path = folder.path() / "nima.db";
    // SQLite by default creates a database file that is not there, hence the check below that none
    // appeared.
    EXPECT_THROW(connect(path), Error);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(OdbcSqlite, UnknownDriverOrDsnGivesTheDriverManagersText)
{
    // A parameter that replaces the one of the same name in the base request, or is added to it,
    // and a part of the error expected.
    struct Case {
        Param param;
        std::string text;
    };
    const Case cases[] = {
        {{"ODBC DRIVER", "NiTakegaGonilnika"}, "[unixODBC][Driver Manager]Can't open lib 'NiTakegaGonilnika'"},
        {{"ODBC DSN", "NiTakegaVira"}, "[unixODBC][Driver Manager]Data source name not found"},
    };
    for (const auto& c : cases) {
        auto request = sqliteRequest(folder.path() / "z.db");
        // ODBC DRIVER is already in the request and gets overwritten. ODBC DSN is not, so it is
        // appended beside the SQLite3 driver, and the expected text shows that the DSN is then
        // looked up.
        bool replaced = false;
        for (auto& param : request.params)
            if (param.name == c.param.name) {
                param.value = c.param.value;
                replaced = true;
            }
        if (!replaced)
            request.params.push_back(c.param);
        // Set so that the last check has something to look for: the password must not appear in
        // the error text.
        request.password = "Geslo123";
        try {
            makeOdbcDriver()->connect(request);
            ADD_FAILURE() << c.param.name << ": no error";
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
            EXPECT_EQ(message.find("Geslo123"), std::string::npos) << message;
        }
    }
}

} // namespace
