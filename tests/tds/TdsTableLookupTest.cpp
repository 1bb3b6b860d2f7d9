// SUBJEKT found as a real server stores it: whatever the case of its name and
// of its columns' names on a case-sensitive database, in the login's default
// schema first, else in the one schema that has it.
#include "TdsEngineFixture.h"

namespace kontrola::tdstest {
namespace {

using ::testing::HasSubstr;

TdsTable table(const std::string& nazivColumn, const std::string& keyColumn,
    const std::vector<std::optional<std::string>>& names)
{
    TdsTable table = subjekt("nvarchar", names);
    table.columns = {{keyColumn, "int", 0}, {nazivColumn, "nvarchar", 80}};
    table.key = {keyColumn};
    return table;
}

class TdsTableLookup : public TdsEngine {
protected:
    // The key column's name and the key and Naziv of each record, read as a check reads them.
    Rows readWithKey(const std::string& server)
    {
        configure(server);
        engine::Database database;
        database.setAliasName("ZorvakSQL");
        database.params() = {"USER NAME=sa", "PASSWORD=Skrito-čž99"};
        engine::Table tbSubj("tbSubj");
        tbSubj.setDatabase(&database);
        tbSubj.setTableName("SUBJEKT");
        tbSubj.setColumnsRead({"Naziv"});
        tbSubj.setPrimaryKeyRead(true);
        tbSubj.open();
        Rows rows;
        for (; !tbSubj.eof(); tbSubj.next()) {
            const std::size_t key = tbSubj.keyColumns().at(0);
            rows.push_back({tbSubj.fields()[key].name, std::string(tbSubj.columnText(key)),
                std::string(tbSubj.fieldText("Naziv"))});
        }
        return rows;
    }
};

TEST_F(TdsTableLookup, CaseSensitiveDatabaseFindsTableColumnsAndKey)
{
    TdsFixture fixture = zorvak(table("NAZIV", "SIFRA", {"Mlin", "Žaga"}));
    fixture.databases["Zorvak"].clear();
    fixture.databases["Zorvak"]["Subjekt"] = table("NAZIV", "SIFRA", {"Mlin", "Žaga"});
    fixture.collation = "CS";
    TdsResponder server(fixture);

    EXPECT_EQ(readWithKey(server.server()), (Rows{{"SIFRA", "1", "Mlin"}, {"SIFRA", "2", "Žaga"}})) << server.log();
    // The rows asked for by the names as the database spells them.
    EXPECT_THAT(server.log(), HasSubstr("batch 'SELECT \"NAZIV\", \"SIFRA\" FROM \"dbo\".\"Subjekt\"'"));
}

// The primary key as the table has it: none, one column, or several in the
// key's own order (not the table's), whichever columns the check reads.
TEST_F(TdsTableLookup, PrimaryKeyAsTheTableHasIt)
{
    struct Case {
        std::vector<std::string> key;
        std::vector<std::string> columnsRead;
        Rows expected; // the key's columns, then a record's key values and Naziv
    };
    const std::vector<Case> cases = {
        {{}, {"Naziv"}, {{}, {"Mlin"}, {"MLIN"}}},
        {{"Sifra"}, {"Naziv"}, {{"Sifra"}, {"1", "Mlin"}, {"2", "MLIN"}}},
        {{"Leto", "Sifra"}, {"Naziv"}, {{"Leto", "Sifra"}, {"2024", "1", "Mlin"}, {"2025", "2", "MLIN"}}},
        {{"Leto", "Sifra"}, {"sifra", "NAZIV"}, {{"Leto", "Sifra"}, {"2024", "1", "Mlin"}, {"2025", "2", "MLIN"}}},
    };
    for (const Case& c : cases) {
        TdsTable table;
        table.columns = {{"Sifra", "int", 0}, {"Naziv", "nvarchar", 80}, {"Leto", "int", 0}};
        table.rows = {{"1", "Mlin", "2024"}, {"2", "MLIN", "2025"}};
        table.key = c.key;
        TdsFixture fixture = zorvak(table);
        fixture.collation = "CS";
        TdsResponder server(fixture);
        configure(server.server());

        engine::Database database;
        database.setAliasName("ZorvakSQL");
        database.params() = {"USER NAME=sa", "PASSWORD=Skrito-čž99"};
        engine::Table tbSubj("tbSubj");
        tbSubj.setDatabase(&database);
        tbSubj.setTableName("SUBJEKT");
        tbSubj.setColumnsRead(c.columnsRead);
        tbSubj.setPrimaryKeyRead(true);
        tbSubj.open();
        Rows got(1);
        for (const std::size_t column : tbSubj.keyColumns())
            got[0].push_back(tbSubj.fields()[column].name);
        for (; !tbSubj.eof(); tbSubj.next()) {
            got.emplace_back();
            for (const std::size_t column : tbSubj.keyColumns())
                got.back().emplace_back(tbSubj.columnText(column));
            got.back().emplace_back(tbSubj.fieldText("Naziv"));
        }
        EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.key) << server.log();
    }
}

TEST_F(TdsTableLookup, LoginsDefaultSchemaFirstElseTheOneSchemaThatHasIt)
{
    TdsFixture fixture = zorvak(table("Naziv", "Sifra", {"dbo"}));
    fixture.databases["Zorvak"]["zorvak.Subjekt"] = table("Naziv", "Id", {"zorvak"});
    fixture.collation = "CS";
    fixture.defaultSchema = "zorvak";
    {
        TdsResponder server(fixture);
        EXPECT_EQ(readWithKey(server.server()), (Rows{{"Id", "1", "zorvak"}})) << server.log();
    }
    fixture.databases["Zorvak"].clear();
    fixture.databases["Zorvak"]["arhiv.subjekt"] = table("Naziv", "Sifra", {"arhiv"});
    {
        TdsResponder server(fixture);
        EXPECT_EQ(readWithKey(server.server()), (Rows{{"Sifra", "1", "arhiv"}})) << server.log();
    }
}

TEST_F(TdsTableLookup, NoneOrTwoCandidatesFailNamingWhatWasFound)
{
    TdsFixture fixture = zorvak(table("Naziv", "Sifra", {"x"}));
    fixture.databases["Zorvak"].clear();
    fixture.databases["Zorvak"]["a.SUBJEKT"] = table("Naziv", "Sifra", {"a"});
    fixture.databases["Zorvak"]["b.subjekt"] = table("Naziv", "Sifra", {"b"});
    fixture.databases["Prazna"]["SUBJEKTI"] = table("Naziv", "Sifra", {"x"});
    fixture.collation = "CS";
    TdsResponder server(fixture);
    configure(server.server());

    EXPECT_EQ(failure({"PASSWORD=Skrito-čž99"}), "Alias ZorvakSQL: cannot open SUBJEKT in database Zorvak on server "
        + server.server() + ".\nIt has 2 tables of that name, a.SUBJEKT and b.subjekt, none in the login's default"
        " schema dbo, and cannot tell which is meant.");
    EXPECT_EQ(failure({"PASSWORD=Skrito-čž99", "DATABASE NAME=Prazna"}),
        "Alias ZorvakSQL: cannot open SUBJEKT in database Prazna on server " + server.server()
            + ".\nThere is no table or view SUBJEKT in it, in any schema and whatever the case of its letters.");
}

// Where a case-sensitive database has the name twice in the login's default
// schema, the one spelt as asked is meant; two other spellings are an error.
TEST_F(TdsTableLookup, TwoSpellingsInTheDefaultSchema)
{
    TdsFixture fixture = zorvak(table("Naziv", "Sifra", {"velike"}));
    fixture.databases["Zorvak"]["Subjekt"] = table("NAZIV", "ID", {"mešane"});
    fixture.databases["Druga"]["Subjekt"] = table("Naziv", "Sifra", {"x"});
    fixture.databases["Druga"]["subjekt"] = table("Naziv", "Sifra", {"y"});
    fixture.collation = "CS";
    TdsResponder server(fixture);

    EXPECT_EQ(readWithKey(server.server()), (Rows{{"Sifra", "1", "velike"}})) << server.log();
    EXPECT_EQ(failure({"PASSWORD=Skrito-čž99", "DATABASE NAME=Druga"}),
        "Alias ZorvakSQL: cannot open SUBJEKT in database Druga on server " + server.server()
            + ".\nIt has 2 tables of that name, dbo.subjekt and dbo.Subjekt, and cannot tell which is meant.");
}

} // namespace
} // namespace kontrola::tdstest
