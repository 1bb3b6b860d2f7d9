// A record read twice is no repeat: SUBJEKT is read without locks (dirty
// reads), and a scan that meets a page split may deliver a record again. The
// primary key tells it from a repeat, in every format, with or without jobs.
#include "CliFixture.h"
#include "TdsResponder.h"

#include <gmock/gmock.h>

namespace kontrola::tdstest {
namespace {

using clitest::CliFixture;
using ::testing::HasSubstr;
using ::testing::Not;

// Sifra 1 and 2 come twice, as a scan meeting page splits delivers them; Mlin
// is also repeated by a record of its own (3), and that one comes twice too.
TdsTable splitScan()
{
    TdsTable table;
    table.columns = {{"Sifra", "int", 0}, {"Naziv", "nvarchar", 80}};
    table.key = {"Sifra"};
    table.rows = {{"1", "Mlin"}, {"2", "Žaga"}, {"1", "Mlin"}, {"3", "MLIN"}, {"2", "Žaga"}, {"3", "MLIN"}};
    return table;
}

class TdsReread : public CliFixture {
protected:
    void writeAlias(const std::string& server)
    {
        writeEngineConfig("[alias ZorvakSQL]\nTYPE = MSSQL\nSERVER NAME = " + server
            + "\nDATABASE NAME = Zorvak\nUSER NAME = sa\nCONNECT TIMEOUT = 5\nREAD TIMEOUT = 5\n");
    }
};

TEST_F(TdsReread, RecordReadTwiceIsSaidOnStandardErrorNotReported)
{
    TdsFixture fixture;
    fixture.databases["Zorvak"]["SUBJEKT"] = splitScan();
    TdsResponder server(fixture);
    writeAlias(server.server());

    const std::string notes =
        "kontrola-check: SUBJEKT changed while it was read (it is read without locks): the record Sifra=1 (Mlin)"
        " came a second time, at position 3, and is not reported as a repeat.\n"
        "kontrola-check: SUBJEKT changed while it was read (it is read without locks): the record Sifra=2 (Žaga)"
        " came a second time, at position 5, and is not reported as a repeat.\n"
        "kontrola-check: SUBJEKT changed while it was read (it is read without locks): the record Sifra=3 (MLIN)"
        " came a second time, at position 6, and is not reported as a repeat.\n";
    const auto text = run({"--alias", "ZorvakSQL", "--one-database"});
    EXPECT_EQ(text.out, "Mlin <---> MLIN\n");
    EXPECT_EQ(text.err, notes);
    EXPECT_EQ(text.exitStatus, 1);

    const auto tsv = run({"--alias", "ZorvakSQL", "--one-database", "--format", "tsv"});
    EXPECT_EQ(tsv.out, "\tMlin\tMLIN\t1\t4\tSifra=1\tSifra=3\n");
    EXPECT_EQ(tsv.err, notes);
    EXPECT_EQ(tsv.exitStatus, 1);
}

// Without a primary key a record read twice cannot be told from a repeat:
// it is reported, and the key fields stay empty.
TEST_F(TdsReread, TableWithoutKeyReportsWithEmptyKeys)
{
    TdsTable table = splitScan();
    table.key.clear();
    TdsFixture fixture;
    fixture.databases["Zorvak"]["SUBJEKT"] = table;
    TdsResponder server(fixture);
    writeAlias(server.server());

    const auto tsv = run({"--alias", "ZorvakSQL", "--one-database", "--format", "tsv"});
    EXPECT_EQ(tsv.out, "\tMlin\tMlin\t1\t3\t\t\n\tMlin\tMLIN\t1\t4\t\t\n\tŽaga\tŽaga\t2\t5\t\t\n"
                       "\tMlin\tMLIN\t1\t6\t\t\n");
    EXPECT_EQ(tsv.err, "");
    EXPECT_EQ(tsv.exitStatus, 1);
}

TEST_F(TdsReread, EveryCompanyWithJobsSaysItInItsPlace)
{
    TdsFixture fixture;
    fixture.databases["Zorvak"]["SUBJEKT"] = splitScan();
    TdsTable clean;
    clean.columns = {{"Sifra", "int", 0}, {"Naziv", "nvarchar", 80}};
    clean.key = {"Sifra"};
    clean.rows = {{"1", "Šola"}, {"2", "ŠOLA"}};
    fixture.databases["Firma2"]["SUBJEKT"] = clean;
    TdsResponder server(fixture);
    writeAlias(server.server());
    writeRegister({{"Prva", "DATABASE NAME=Zorvak"}, {"Druga", "DATABASE NAME=Firma2"}});

    for (const std::string jobs : {"1", "2"}) {
        const auto result = run({"--alias", "ZorvakSQL", "--all-companies", "--jobs", jobs});
        EXPECT_EQ(result.out, "Pod: Prva <---> Mlin <---> MLIN\nPod: Druga <---> Šola <---> ŠOLA\n") << jobs;
        EXPECT_THAT(result.err, HasSubstr("kontrola-check: company \"Prva\": SUBJEKT changed while it was read (it is"
            " read without locks): the record Sifra=2 (Žaga) came a second time, at position 5")) << jobs;
        EXPECT_THAT(result.err, Not(HasSubstr("Druga"))) << jobs;
        EXPECT_EQ(result.exitStatus, 1) << jobs;
    }
}

} // namespace
} // namespace kontrola::tdstest
