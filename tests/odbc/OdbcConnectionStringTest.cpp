// The connection string an MSSQL alias's parameters make, per driver, and the
// values that must not reach a driver because they could end their attribute.
#include "engine/Error.h"
#include "engine/odbc/OdbcConnectionString.h"

#include <gtest/gtest.h>

using kontrola::engine::Error;
using kontrola::engine::OdbcConnectionString;
using kontrola::engine::OdbcQuoting;
using kontrola::engine::ParamList;

namespace {

// Two tables of cases go through OdbcConnectionString::forAlias: one compares the finished string,
// the other expects an Error naming the parameter at fault. Together they fix the rules per
// driver: FreeTDS puts values in braces and refuses a closing brace, the Microsoft driver doubles
// it, and SQLite takes the file name bare and refuses a semicolon. The last test leaves the alias
// out and joins attributes by hand, one quoting after another.
struct StringCase {
    const char* what;
    ParamList params;
    // Handed over apart from params; when empty, no PWD attribute is written.
    std::string password;
    std::string expected;
    // googletest finds this by argument lookup and prints the case's short name instead of its raw
    // bytes.
    friend void PrintTo(const StringCase& c, std::ostream* out) { *out << c.what; }
};

class ConnectionStringForAlias : public testing::TestWithParam<StringCase> {};

TEST_P(ConnectionStringForAlias, MakesTheDriversForm)
{
    const StringCase& c = GetParam();
    // The whole string is compared, so attribute order and the final semicolon count: the FreeTDS
    // and DSN forms end with one, the Microsoft and SQLite forms don't.
    EXPECT_EQ(OdbcConnectionString::forAlias(c.params, c.password).text(), c.expected);
}

// A port is split off only when it is a number: sql1:1433 has one, while sql1:abc stays a host.
// FreeTDS gets it as a Port attribute, the Microsoft driver as sql1,1433 within Server. A DSN
// leaves out DRIVER and TDS_Version, and SQLite drops user and password. The function at the end
// makes what the test's name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionStringForAlias, testing::Values(
    StringCase{"FreeTdsByDefault",
        {{"SERVER NAME", "sql1"}, {"DATABASE NAME", "Zorvak"}, {"USER NAME", "sa"}}, "",
        "DRIVER={FreeTDS};Server={sql1};TDS_Version={7.4};Database={Zorvak};UID={sa};"},
    StringCase{"FreeTdsHostAndPort",
        {{"SERVER NAME", "10.0.0.5:1433"}, {"DATABASE NAME", "Zorvak"}}, "",
        "DRIVER={FreeTDS};Server={10.0.0.5};Port={1433};TDS_Version={7.4};Database={Zorvak};"},
    StringCase{"FreeTdsNamedInstance",
        {{"SERVER NAME", "sql1\\ZORVAK"}, {"USER NAME", "sa"}}, "",
        "DRIVER={FreeTDS};Server={sql1\\ZORVAK};TDS_Version={7.4};UID={sa};"},
    StringCase{"FreeTdsColonWithoutPortIsPartOfTheHost",
        {{"SERVER NAME", "sql1:abc"}}, "",
        "DRIVER={FreeTDS};Server={sql1:abc};TDS_Version={7.4};"},
    StringCase{"FreeTdsSemicolonStaysInsideItsValue",
        {{"SERVER NAME", "sql1"}, {"DATABASE NAME", "Firma;Port=1;UID=x"}}, "",
        "DRIVER={FreeTDS};Server={sql1};TDS_Version={7.4};Database={Firma;Port=1;UID=x};"},
    StringCase{"PasswordOnlyWhenGiven",
        {{"SERVER NAME", "sql1"}, {"USER NAME", "sa"}}, "skriv;no",
        "DRIVER={FreeTDS};Server={sql1};TDS_Version={7.4};UID={sa};PWD={skriv;no};"},
    StringCase{"NamedDriverInAnyCase",
        {{"ODBC DRIVER", "freetds"}, {"SERVER NAME", "sql1,1500"}}, "",
        "DRIVER={freetds};Server={sql1};Port={1500};TDS_Version={7.4};"},
    StringCase{"DsnReplacesDriverAndKeepsOverrides",
        {{"ODBC DSN", "ZorvakSql"}, {"DATABASE NAME", "Firma2"}, {"USER NAME", "sa"}}, "",
        "DSN={ZorvakSql};Database={Firma2};UID={sa};"},
    StringCase{"MicrosoftDriverDoublesClosingBraces",
        {{"ODBC DRIVER", "ODBC Driver 18 for SQL Server"}, {"SERVER NAME", "sql1:1433"},
         {"DATABASE NAME", "a}b;c"}}, "x}",
        "DRIVER={ODBC Driver 18 for SQL Server};Server={sql1,1433};Database={a}}b;c};PWD={x}}}"},
    StringCase{"SqliteReadsTheDatabaseFile",
        {{"ODBC DRIVER", "SQLite3"}, {"SERVER NAME", "ignored"}, {"DATABASE NAME", "/srv/č {x}.db"},
         {"USER NAME", "sa"}}, "pw",
        "DRIVER={SQLite3};Database=/srv/č {x}.db;NoCreat=1"},
    StringCase{"SqliteTakesTheServerNameWhenNoDatabaseName",
        {{"ODBC DRIVER", "SQLite3"}, {"SERVER NAME", "/srv/a.db"}, {"DATABASE NAME", ""}}, "",
        "DRIVER={SQLite3};Database=/srv/a.db;NoCreat=1"}),
    [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.what); });

// The password is separate from params here too, yet an error about it calls it PASSWORD as if it
// were one of them.
struct RefusedCase {
    const char* what;
    ParamList params;
    std::string password;
    std::string parameter; // named in the error
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }
};

class ConnectionStringRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ConnectionStringRefuses, AValueTheDriverWouldCut)
{
    const RefusedCase& c = GetParam();
    try {
        OdbcConnectionString::forAlias(c.params, c.password);
        FAIL() << "no error";
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("The value of " + c.parameter + " contains"), std::string::npos) << message;
        // An empty string is found at position 0 of any text, so this check would fail for each
        // case without a password.
        if (!c.password.empty()) {
            EXPECT_EQ(message.find(c.password), std::string::npos) << message;
        }
    }
}

// The SQLite value has no braces around it, so its semicolon would end Database and let the rest
// set NoCreat. The driver name and the DSN are refused at a closing brace as well, not doubled.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionStringRefuses, testing::Values(
    // FreeTDS ends a braced value at its first "}" and takes the last of
    // repeated attributes, so "}" would let a value set Port or UID.
    RefusedCase{"FreeTdsClosingBrace", {{"DATABASE NAME", "x};Port={2"}}, "", "DATABASE NAME"},
    RefusedCase{"FreeTdsClosingBraceInPassword", {{"USER NAME", "sa"}}, "ab}c", "PASSWORD"},
    RefusedCase{"DriverNameClosingBrace", {{"ODBC DRIVER", "X};DSN={Y"}}, "", "ODBC DRIVER"},
    RefusedCase{"DsnClosingBrace", {{"ODBC DSN", "A}"}}, "", "ODBC DSN"},
    RefusedCase{"SqliteSemicolon", {{"ODBC DRIVER", "SQLite3"}, {"DATABASE NAME", "/a.db;NoCreat=0"}}, "",
        "DATABASE NAME"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.what); });

TEST(OdbcConnectionString, JoinsAttributesInEachQuoting)
{
    OdbcConnectionString text(OdbcQuoting::Braces);
    // An empty value is still written, as {}; leaving out an empty password is therefore up to
    // forAlias.
    text.add("A", "", "A");
    // Each of the two closing braces is doubled and one more ends the value, which makes five in a
    // row.
    text.add("B", "}}", "B");
    // A quoting given here holds for this attribute alone and replaces the constructor's.
    text.add("C", "x=y", "C", OdbcQuoting::Bare);
    // An opening brace is neither doubled nor refused, so {d becomes {{d}.
    text.add("D", "{d", "D", OdbcQuoting::BracesNoClosing);
    EXPECT_EQ(text.text(), "A={};B={}}}}};C=x=y;D={{d}");
}

} // namespace
