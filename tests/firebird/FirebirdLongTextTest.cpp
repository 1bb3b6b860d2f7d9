// A text column of any declared length reads whole, as stored, in every
// connection character set: a VARCHAR(32000) of a WIN1250 database is not
// cut to the 8,191 characters a UTF8 connection has room for.
#include "FirebirdFixture.h"

#include "fbtestdb/EmbeddedDatabase.h"

#include <gtest/gtest.h>

namespace kontrola::fbtest {
namespace {

class FirebirdLongTextTest : public FirebirdFixture {};

const std::string kPiece = "Čebelarstvo Šuštar Žiga ";

// What LPAD(tail, count, kPiece) gives: kPiece repeated and cut, then `tail`
// (counted in characters, as Firebird counts them).
std::string padded(std::size_t count, const std::string& tail, std::size_t tailCharacters)
{
    std::string name;
    std::size_t characters = 0;
    for (std::size_t at = 0; characters + tailCharacters < count; ++characters) {
        std::size_t length = 1;
        while (at + length < kPiece.size() && (static_cast<unsigned char>(kPiece[at + length]) & 0xC0) == 0x80)
            ++length;
        name += kPiece.substr(at, length);
        at = (at + length) % kPiece.size();
    }
    return name + tail;
}

// An INSERT that makes the value on the server, in the column's character
// set: a parameter in UTF8 has no room for 32,000 characters.
std::string insertPadded(int id, std::size_t count, const std::string& tail)
{
    return "INSERT INTO SUBJEKT (ID, NAZIV) VALUES (" + std::to_string(id)
        + ", LPAD(CAST('" + tail + "' AS VARCHAR(10) CHARACTER SET WIN1250), " + std::to_string(count)
        + ", CAST('" + kPiece + "' AS VARCHAR(30) CHARACTER SET WIN1250)))";
}

TEST_F(FirebirdLongTextTest, LongNamesReadWholeInEveryConnectionCharacterSet)
{
    const auto file = temp / "long.fdb";
    const std::vector<std::string> names = {padded(32000, "END", 3), "Mlin", padded(9000, "ž", 1),
                                            padded(32000, "end", 3)};
    {
        auto database = fbtestdb::EmbeddedDatabase::create(file, "WIN1250");
        database.execute("CREATE TABLE SUBJEKT (ID INTEGER NOT NULL PRIMARY KEY, NAZIV VARCHAR(32000), "
                         "OPOMBA VARCHAR(20000), OZNAKA CHAR(10000))");
        database.execute(insertPadded(1, 32000, "END"));
        database.execute("INSERT INTO SUBJEKT (ID, NAZIV) VALUES (2, 'Mlin')");
        database.execute(insertPadded(3, 9000, "ž"));
        database.execute(insertPadded(4, 32000, "end"));
        database.execute("UPDATE SUBJEKT SET OPOMBA = (SELECT NAZIV FROM SUBJEKT WHERE ID = 3), OZNAKA = 'Šifra'");
    }
    for (const std::string charset : {"UTF8", "UNICODE_FSS", "WIN1250", "ISO8859_2", "NONE"}) {
        SCOPED_TRACE(charset);
        useAlias(file.string(), "CHARACTER SET = " + charset + "\n");
        EXPECT_EQ(readNames(), names);
        // Every column, each whole, with its declared size.
        auto connection = connect(file.string(), "", charset);
        auto cursor = connection->openTable({"SUBJEKT", {}});
        ASSERT_EQ(cursor->fields().size(), 4u);
        EXPECT_EQ(cursor->fields()[1].name, "NAZIV");
        EXPECT_EQ(cursor->fields()[1].size, 32000);
        EXPECT_EQ(cursor->fields()[2].size, 20000);
        EXPECT_EQ(cursor->fields()[3].size, 10000);
        const auto rows = allRows(*cursor);
        ASSERT_EQ(rows.size(), names.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][1], names[i]);
            EXPECT_EQ(rows[i][2], names[2]);
            // CHAR keeps its padding to the declared length, as stored.
            EXPECT_EQ(rows[i][3], "Šifra" + std::string(10000 - 5, ' '));
        }
    }
}

} // namespace
} // namespace kontrola::fbtest
