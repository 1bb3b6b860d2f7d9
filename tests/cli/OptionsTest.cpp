#include "cli/Options.h"
#include "cli/UsageError.h"

#include <gtest/gtest.h>

namespace kontrola::cli {
namespace {

using engine::DatabaseKind;

TEST(ParseOptions, NothingGivenKeepsEveryDefault)
{
    const Options options = parseOptions({});
    EXPECT_EQ(options.action, Action::Check);
    EXPECT_FALSE(options.alias);
    EXPECT_FALSE(options.kind);
    EXPECT_FALSE(options.directory);
    EXPECT_FALSE(options.allCompanies);
    EXPECT_EQ(options.format, OutputFormat::Text);
    EXPECT_FALSE(options.keepGoing);
}

TEST(ParseOptions, ValuesAsNextArgumentOrAfterEquals)
{
    const Options options = parseOptions({"--alias", "Par", "--kind=paradox", "--directory", "C:\\DATA",
        "--all-companies", "--format=json", "--keep-going"});
    EXPECT_EQ(options.alias, "Par");
    EXPECT_EQ(options.kind, DatabaseKind::Paradox);
    EXPECT_EQ(options.directory, "C:\\DATA");
    EXPECT_EQ(options.allCompanies, true);
    EXPECT_EQ(options.format, OutputFormat::Json);
    EXPECT_TRUE(options.keepGoing);

    // A value may itself start with "--" or hold "=" when it follows its option.
    EXPECT_EQ(parseOptions({"--alias", "--odd=name"}).alias, "--odd=name");
    EXPECT_EQ(parseOptions({"--alias="}).alias, "");
    EXPECT_EQ(parseOptions({"--kind", "mssql", "--one-database"}).kind, DatabaseKind::MsSql);
    EXPECT_EQ(parseOptions({"--one-database"}).allCompanies, false);
    EXPECT_EQ(parseOptions({"--list-aliases", "--format", "tsv"}).format, OutputFormat::Tsv);
}

struct ActionCase {
    std::vector<std::string> args;
    Action action;
};

class Actions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(Actions, Chosen)
{
    EXPECT_EQ(parseOptions(GetParam().args).action, GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Each, Actions,
    ::testing::Values(ActionCase{{"--list-aliases"}, Action::ListAliases},
        ActionCase{{"--set-interbase-password"}, Action::SetInterbasePassword},
        ActionCase{{"--help"}, Action::Help}, ActionCase{{"--version"}, Action::Version},
        ActionCase{{"--help", "--help"}, Action::Help}));

struct BadCase {
    std::vector<std::string> args;
    std::string message;
};

class BadCommandLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLines, UsageErrorSaysWhatWasWrong)
{
    try {
        parseOptions(GetParam().args);
        FAIL() << "no usage error";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, BadCommandLines,
    ::testing::Values(BadCase{{"--bogus"}, "unknown option '--bogus'"},
        BadCase{{"--al", "x"}, "unknown option '--al'"},
        BadCase{{"-h"}, "unexpected argument '-h'"},
        BadCase{{"IBZorvak"}, "unexpected argument 'IBZorvak'"},
        BadCase{{"--alias"}, "option --alias needs a value"},
        BadCase{{"--kind", "Paradox"}, "invalid kind 'Paradox' (interbase, mssql or paradox)"},
        BadCase{{"--kind="}, "invalid kind '' (interbase, mssql or paradox)"},
        BadCase{{"--format", "csv"}, "invalid format 'csv' (text, tsv or json)"},
        BadCase{{"--keep-going=yes"}, "option --keep-going takes no value"},
        BadCase{{"--all-companies", "--one-database"}, "--all-companies and --one-database exclude each other"},
        BadCase{{"--one-database", "--keep-going"}, "--keep-going applies to the all-companies mode only"},
        BadCase{{"--list-aliases", "--set-interbase-password"},
            "--set-interbase-password cannot be combined with another action"},
        BadCase{{"--list-aliases", "--alias", "X"}, "the check options cannot be combined with another action"},
        BadCase{{"--version", "--keep-going"}, "the check options cannot be combined with another action"}));

} // namespace
} // namespace kontrola::cli
