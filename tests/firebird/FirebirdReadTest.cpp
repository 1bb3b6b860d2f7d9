// Reading SUBJEKT through the engine's Database and Table over the embedded engine.
#include "FirebirdFixture.h"

#include "engine/Cursor.h"
#include "fbtestdb/EmbeddedDatabase.h"
#include "fbtestdb/SubjektDatabase.h"

#include <gtest/gtest.h>

namespace kontrola::fbtest {
namespace {

using Names = std::vector<std::string>;

// Each test writes a Firebird file under temp, points an alias or a direct connection at it, and
// compares the rows read with those written. The tests built on useAlias and readNames show what
// alias lines do to a read, while those built on connect drive the cursor itself. The names mix
// carons, quotes, an apostrophe and an ampersand. Their letters all exist in Windows-1250, so one
// list serves for every database character set tried here.
const Names kSlovenianNames = {"Čebelarstvo Šuštar s.p.", "ŽAGA ŽUŽEMBERK d.o.o.", "žličnik & drug",
                               "O'Brien \"Štacuna\"", "Mlin", "Ćevapčići Đurić"};

class FirebirdReadTest : public FirebirdFixture {};

struct CharsetCase {
    std::string databaseCharset;
    std::string aliasLines; // the alias's connection character set, if any
};

TEST_F(FirebirdReadTest, ReadsNamesWithCaronsInEveryCharacterSet)
{
    const CharsetCase cases[] = {
        {"UTF8", ""},
        {"UTF8", "CHARACTER SET = WIN1250\n"},
        {"WIN1250", ""},
        {"WIN1250", "CHARACTER SET = WIN1250\n"},
        // Old databases: NONE columns holding Windows-1250 bytes.
        {"NONE", "CHARACTER SET = WIN1250\n"},
        {"NONE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.databaseCharset + " read with [" + c.aliasLines + "]");
        // The case's index goes into the file name because character sets repeat: the two UTF8
        // cases get UTF80.fdb and UTF81.fdb, so neither meets the other's file.
        const auto file = temp / (c.databaseCharset + std::to_string(&c - cases) + ".fdb");
        {
            // The inner block ends the life of db before the alias opens the same file.
            auto db = fbtestdb::EmbeddedDatabase::create(file, c.databaseCharset);
            fbtestdb::addSubjektTable(db, kSlovenianNames);
            db.execute("INSERT INTO SUBJEKT (ID) VALUES (100)"); // Naziv null
        }
        useAlias(file.string(), c.aliasLines);
        Names expected = kSlovenianNames;
        // The row with ID 100 was given no Naziv; its null must come back as an empty string, not
        // be skipped.
        expected.push_back("");
        EXPECT_EQ(readNames(), expected);
    }
}

TEST_F(FirebirdReadTest, ServerNameLineReadsTheOtherDatabase)
{
    fbtestdb::createSubjektDatabase(temp / "a.fdb", {"Prva d.o.o."});
    fbtestdb::createSubjektDatabase(temp / "b.fdb", {"Druga d.o.o.", "Tretja s.p."});
    useAlias((temp / "a.fdb").string());
    EXPECT_EQ(readNames(), Names{"Prva d.o.o."});
    // The list of two names stands in parentheses because the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(readNames({"SERVER NAME=" + (temp / "b.fdb").string()}), (Names{"Druga d.o.o.", "Tretja s.p."}));
    // A line for a parameter the alias lacks changes nothing.
    EXPECT_EQ(readNames({"DATABASE NAME=" + (temp / "b.fdb").string()}), Names{"Prva d.o.o."});
}

TEST_F(FirebirdReadTest, ReadsOldDialectOneDatabases)
{
    // Dialect 1 takes "SUBJEKT" for a string, so names go unquoted there.
    fbtestdb::SubjektOptions old;
    old.sqlDialect = 1;
    old.characterSet = "NONE";
    fbtestdb::createSubjektDatabase(temp / "old.gdb", kSlovenianNames, old);
    useAlias((temp / "old.gdb").string(), "CHARACTER SET = WIN1250\n");
    EXPECT_EQ(readNames(), kSlovenianNames);
    auto connection = connect((temp / "old.gdb").string());
    // The order of the columns asked for sets their index, so Datum is field 1 below.
    auto cursor = connection->openTable({"SUBJEKT", {"Naziv", "Datum"}});
    ASSERT_EQ(cursor->fields().size(), 2u);
    EXPECT_EQ(cursor->fields()[1].type, engine::FieldType::Timestamp); // dialect 1 DATE
    EXPECT_EQ(cursor->text(1), "2001-01-02 00:00:00");
}

TEST_F(FirebirdReadTest, FirstReadsAgainFromTheStart)
{
    fbtestdb::createSubjektDatabase(temp / "s.fdb", {"A", "B", "C"});
    auto connection = connect((temp / "s.fdb").string());
    // Table and column are spelled in another case than in the other tests and must still be
    // found.
    auto cursor = connection->openTable({"subjekt", {"NAZIV"}});
    ASSERT_FALSE(cursor->eof());
    EXPECT_EQ(cursor->text(0), "A");
    cursor->next();
    EXPECT_EQ(cursor->text(0), "B");
    cursor->first();
    // allRows has to leave the cursor at the end, since the next() below tests a step beyond it.
    EXPECT_EQ(allRows(*cursor), (std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"C"}}));
    cursor->next(); // past the end stays there
    EXPECT_TRUE(cursor->eof());
    // Going back must also work from the end, not just from a row in the middle as above.
    cursor->first();
    EXPECT_EQ(cursor->text(0), "A");
}

TEST_F(FirebirdReadTest, EmptyTableIsAtTheEndAtOnce)
{
    fbtestdb::createSubjektDatabase(temp / "e.fdb", Names{});
    useAlias((temp / "e.fdb").string());
    EXPECT_EQ(readNames(), Names{});
}

TEST_F(FirebirdReadTest, ReadTransactionRefusesWrites)
{
    fbtestdb::createSubjektDatabase(temp / "w.fdb", {"Mlin", "Žaga"});
    auto connection = connect((temp / "w.fdb").string());
    expectWritesRefused(*connection);
}

} // namespace
} // namespace kontrola::fbtest
