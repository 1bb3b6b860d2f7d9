// The responder driven by FreeTDS's own client, tsql, the way an
// administrator would try a server: its logins, its collation, its
// encryption. So the stand-in answers as a real server to a client that is
// not the code under test.
#include "ChildProcess.h"
#include "TdsResponder.h"
#include "TempDir.h"

#include "engine/odbc/SqlServerCatalogue.h"

#include <gmock/gmock.h>

#ifndef TDS_TSQL
#error "TDS_TSQL must name FreeTDS's tsql"
#endif

namespace kontrola::tdstest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TdsClient : public ::testing::Test {
protected:
    // tsql against `server` with `encryption` in its configuration, running `sql`.
    clitest::ChildResult tsql(const TdsResponder& server, const std::string& password, const std::string& sql,
        const std::string& encryption = "request")
    {
        const auto config = folder_.write("freetds.conf", "[global]\n\tencryption = " + encryption + "\n");
        clitest::ChildSetup setup;
        setup.args = {TDS_TSQL, "-H", "127.0.0.1", "-p", std::to_string(server.port()), "-U", "sa", "-P", password,
            "-D", "Zorvak", "-o", "q"};
        setup.environment = {{"FREETDSCONF", config.string()}, {"LC_ALL", "C.UTF-8"}, {"HOME", folder_.path().string()}};
        setup.input = sql + "\ngo\nexit\n";
        return clitest::runChild(setup);
    }

    static TdsFixture fixture(const std::string& tableName = "SUBJEKT", const std::string& collation = "CI")
    {
        TdsFixture fixture;
        fixture.password = "Skrito-7";
        fixture.collation = collation;
        fixture.databases["Zorvak"][tableName] = subjekt("nvarchar", {"Mlin", "Žaga", "MLIN"});
        return fixture;
    }

    kontrola::testing::TempDir folder_;
};

TEST_F(TdsClient, LoginIsCheckedAndRowsArrive)
{
    TdsResponder server(fixture());
    const auto good = tsql(server, "Skrito-7", "SELECT Naziv FROM SUBJEKT");
    EXPECT_EQ(good.out, "Naziv\nMlin\nŽaga\nMLIN\n") << good.err;

    const auto bad = tsql(server, "Skrito-8", "SELECT Naziv FROM SUBJEKT");
    EXPECT_THAT(bad.err, HasSubstr("Login failed for user 'sa'."));
    EXPECT_THAT(bad.out, Not(HasSubstr("Mlin")));
}

TEST_F(TdsClient, CaseSensitiveCollationComparesNamesExactly)
{
    TdsResponder server(fixture("Subjekt", "CS"));
    EXPECT_EQ(tsql(server, "Skrito-7", "SELECT Naziv FROM Subjekt").out, "Naziv\nMlin\nŽaga\nMLIN\n");
    EXPECT_THAT(tsql(server, "Skrito-7", "SELECT Naziv FROM SUBJEKT").err, HasSubstr("Invalid object name 'SUBJEKT'."));
    EXPECT_THAT(tsql(server, "Skrito-7", "SELECT NAZIV FROM Subjekt").err, HasSubstr("Invalid column name 'NAZIV'."));
    // The catalogue, as the check asks it, finds the table in any case.
    EXPECT_EQ(tsql(server, "Skrito-7", "SELECT TABLE_SCHEMA, TABLE_NAME, SCHEMA_NAME() FROM INFORMATION_SCHEMA.TABLES"
                                       " WHERE UPPER(TABLE_NAME) = UPPER(N'subjekt')").out,
        "TABLE_SCHEMA\tTABLE_NAME\t\ndbo\tSubjekt\tdbo\n");
}

TEST_F(TdsClient, CatalogueBatchIsAnsweredByTheDatabasesCollation)
{
    TdsResponder server(fixture("Subjekt", "CS"));
    // The batch as the check sends it: the isolation's statement answers
    // with no rows, then the table's columns with their places in the key.
    const std::string batch = engine::sqlServerLookupBatch("SUBJEKT");
    const auto found = tsql(server, "Skrito-7", batch);
    EXPECT_EQ(found.out, "name\tname\t\tname\tkey_ordinal\ndbo\tSubjekt\tdbo\tSifra\t1\ndbo\tSubjekt\tdbo\tNaziv\tNULL\n")
        << found.err;

    // A case-sensitive database knows its catalogue in lower case only, and
    // an alias as it is declared.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> refused = {
        {{"sys.objects", "SYS.OBJECTS"}, "Invalid object name 'SYS.OBJECTS'."},
        {{"JOIN sys.schemas", "JOIN sys.Schemas"}, "Invalid object name 'sys.Schemas'."},
        {{"c.name, ic", "C.name, ic"}, "The multi-part identifier \"C.name\" could not be bound."},
        {{"ic.key_ordinal", "ic.KEY_ORDINAL"}, "Invalid column name 'KEY_ORDINAL'."},
    };
    for (const auto& [change, message] : refused) {
        std::string written = batch;
        written.replace(written.find(change.first), change.first.size(), change.second);
        const auto result = tsql(server, "Skrito-7", written);
        EXPECT_THAT(result.err, HasSubstr(message)) << change.second;
        EXPECT_THAT(result.out, Not(HasSubstr("Subjekt"))) << change.second;
    }

    // A batch that does not compile runs none of its statements.
    const auto broken = tsql(server, "Skrito-7", "SELECT Naziv FROM Subjekt; SELEKT Naziv FROM Subjekt");
    EXPECT_THAT(broken.err, HasSubstr("statement not understood: SELEKT Naziv FROM Subjekt"));
    EXPECT_THAT(broken.out, Not(HasSubstr("Mlin")));
}

TEST_F(TdsClient, EncryptionIsNegotiatedAsAServerDoes)
{
    struct Case {
        std::string server, client;
        bool works;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"off", "request", true, "prelogin encryption ENCRYPT_OFF"},
        {"off", "require", false, "the client wants encryption, which this server cannot give"},
        {"on", "request", true, "encrypted with TLSv1.2 (the login only)"},
        {"on", "require", true, "encrypted with TLSv1.2 (the whole session)"},
        {"required", "request", true, "encrypted with TLSv1.2 (the whole session)"},
        {"required", "off", false, "encryption is required and the client cannot encrypt; hanging up"},
        {"strict", "require", false, "strict encryption: a client spoke TDS in clear; hanging up"},
    };
    for (const Case& c : cases) {
        TdsFixture served = fixture();
        served.encryption = c.server;
        TdsResponder server(served);
        const auto result = tsql(server, "Skrito-7", "SELECT Naziv FROM SUBJEKT", c.client);
        if (c.works)
            EXPECT_EQ(result.out, "Naziv\nMlin\nŽaga\nMLIN\n") << c.server << "/" << c.client << result.err;
        else
            EXPECT_THAT(result.err, HasSubstr("Adaptive Server connection failed")) << c.server << "/" << c.client;
        EXPECT_THAT(server.log(), HasSubstr(c.log)) << c.server << "/" << c.client;
    }
}

} // namespace
} // namespace kontrola::tdstest
