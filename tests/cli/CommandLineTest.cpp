// What kontrola-check says about its command line, its aliases and its
// settings, run as the real executable.
#include "CliFixture.h"
#include "check/Settings.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sys/stat.h>

namespace kontrola::clitest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class CommandLine : public CliFixture {};

TEST_F(CommandLine, HelpVersionAndUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;
        std::string errStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: kontrola-check [--alias NAME]", ""},
        {{"--version"}, 0, "kontrola-check " KONTROLA_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "kontrola-check: unknown option '--bogus'\nTry 'kontrola-check --help'"},
        {{"--format", "xml"}, 2, "", "kontrola-check: invalid format 'xml' (text, tsv or json)\nTry "},
        {{"--kind"}, 2, "", "kontrola-check: option --kind needs a value\nTry "},
        {{"--one-database", "--keep-going"}, 2, "",
            "kontrola-check: --keep-going applies to the all-companies mode only\nTry "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto result = run(c.args);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_THAT(result.out, StartsWith(c.outStart));
        EXPECT_THAT(result.err, StartsWith(c.errStart));
        if (c.status == 0)
            EXPECT_EQ(result.err, "");
        else
            EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(run({"--version"}).out, "kontrola-check " KONTROLA_VERSION "\n");
    EXPECT_THAT(run({"--bogus"}).err, HasSubstr("Try 'kontrola-check --help' for more information.\n"));
}

TEST_F(CommandLine, ListAliasesWithTheirDriversInTheEnginesOrder)
{
    writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = /x.fdb\n\n"
                      "[alias Stari \"Mlin\"]\nTYPE = STANDARD\nPATH = /x\n\n"
                      "[alias Sql]\nTYPE = MSSQL\nSERVER NAME = db\n\n");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--list-aliases"}, "IBZorvak\tINTRBASE\nStari \"Mlin\"\tSTANDARD\nSql\tMSSQL\n"},
        {{"--list-aliases", "--format", "json"},
            "{\"name\":\"IBZorvak\",\"driver\":\"INTRBASE\"}\n{\"name\":\"Stari \\\"Mlin\\\"\",\"driver\":\"STANDARD\"}\n"
            "{\"name\":\"Sql\",\"driver\":\"MSSQL\"}\n"},
    };
    for (const auto& [args, out] : cases) {
        const auto result = run(args);
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
    }
}

TEST_F(CommandLine, ListAliasesWithoutAnEngineConfigurationFails)
{
    std::filesystem::remove(dir() / "engine.ini");
    const auto result = run({"--list-aliases"});
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr((dir() / "engine.ini").string()));
    EXPECT_EQ(result.exitStatus, 2);
}

// The settings of the program under test, read through the check layer as
// the program itself reads them.
std::string storedPassword(const std::map<std::string, std::string>& environment)
{
    ::setenv("XDG_CONFIG_HOME", environment.at("XDG_CONFIG_HOME").c_str(), 1);
    return check::Settings::interbasePassword();
}

TEST_F(CommandLine, SetInterbasePasswordFromAPipe)
{
    ChildSetup setup;
    setup.input = "pw \"from\" pipe \\ č\n";
    const auto result = run({"--set-interbase-password"}, setup);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);

    struct stat info {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(storedPassword(environment()), "pw \"from\" pipe \\ č");

    // Set again: replaced, still private.
    setup.input = "second\r\n";
    EXPECT_EQ(run({"--set-interbase-password"}, setup).exitStatus, 0);
    EXPECT_EQ(storedPassword(environment()), "second");
    ASSERT_EQ(::stat(settingsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(CommandLine, SetInterbasePasswordNeedsInput)
{
    const auto result = run({"--set-interbase-password"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kontrola-check: No password was given on standard input.\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(CommandLine, SettingsFileReadableByOthersIsRefused)
{
    writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = " + (dir() / "x.fdb").string() + "\n\n");
    std::filesystem::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << "InterbasePassword=visible\n";
    ASSERT_EQ(::chmod(settingsFile().c_str(), 0644), 0);

    const auto result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, StartsWith(registerFallbackNote + "kontrola-check: The settings file " + settingsFile().string()));
    EXPECT_THAT(result.err, HasSubstr("0644"));
    EXPECT_EQ(result.exitStatus, 2);

    // A check that needs no Interbase login does not read the file at all.
    const auto folder = paradoxDatabase("pdx", {"Mlin", "MLIN"});
    writeEngineConfig("[alias IBZorvak]\nTYPE = STANDARD\nPATH = " + folder.string() + "\nDEFAULT DRIVER = PARADOX\n");
    const auto paradox = run({});
    EXPECT_EQ(paradox.out, "Mlin <---> MLIN\n");
    EXPECT_EQ(paradox.exitStatus, 1);
}

} // namespace
} // namespace kontrola::clitest
