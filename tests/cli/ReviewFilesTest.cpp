// The baseline and ignore files as the report writes them: every line of a
// --format json or --format tsv report, whatever its names hold, reads back
// as the pair that wrote it.
#include "cli/Options.h"
#include "cli/OutputFormat.h"
#include "cli/ReviewFiles.h"
#include "cli/TsvFields.h"
#include "cli/UsageError.h"
#include "engine/Error.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kontrola::cli {
namespace {

using check::review::ReviewedPairs;
using check::review::Sameness;

struct Written {
    const char* what;
    std::string company;
    std::string first;
    std::string name;
    check::RecordIdentity firstRecord;
    check::RecordIdentity record;

    check::Repeat repeat() const
    {
        check::Repeat repeat{company, first, name};
        repeat.firstRecord = &firstRecord;
        repeat.record = &record;
        return repeat;
    }
};

const Written written[] = {
    {"plain keyed", "Alfa", "Mlin", "MLIN", {1, {{"ID", "1"}}}, {3, {{"ID", "3"}}}},
    {"single database, keyless", "", "Kos", "KOS", {2, {}}, {5, {}}},
    {"controls, tabs and backslashes", "A\tB\\", "Line\nbreak\r", "C:\\x1b \x1b[2J", {1, {}}, {2, {}}},
    {"bidi and C1 controls", "Mlin \u202Eo.o.d", "a\u0085b", "\u2066x\u2069", {1, {}}, {9, {}}},
    {"bytes that are not UTF-8", "Kov\xC8 \xff", "Mlin \xC8\xE9", "MLIN \xC0\xAF\xED\xA0\x80", {4, {}}, {7, {}}},
    {"key parts with ; and = and escapes", "Alfa", "Mlin", "mlin",
        {1, {{"LETO", "2024"}, {"OZ;NAKA", "a=b;c\\"}}}, {2, {{"LETO", "2024"}, {"OZ;NAKA", "\t\xff"}}}},
    {"key columns not in alphabetical order", "Alfa", "Mlin", "mlin", {1, {{"ZADNJI", "1"}, {"ALFA", "2"}}},
        {2, {{"ZADNJI", "1"}, {"ALFA", "3"}}}},
    {"an empty key value", "Alfa", "Mlin", "mlin", {1, {{"ID", ""}}}, {2, {{"ID", "x"}}}},
};

TEST(ReviewFiles, EveryReportLineReadsBackAsItsPair)
{
    testing::TempDir temp;
    std::string json, tsv;
    for (const Written& w : written) {
        json += formatRepeat(OutputFormat::Json, w.repeat()) + "\n";
        tsv += formatRepeat(OutputFormat::Tsv, w.repeat()) + "\n";
    }
    ReviewedPairs baseline(Sameness::Records, baselineTextForm);
    readBaseline(temp.write("baseline.json", json).string(), baseline);
    ReviewedPairs ignored(Sameness::RecordsAndNames);
    readIgnoreFile(temp.write("ignore.tsv", tsv).string(), ignored);
    for (const Written& w : written) {
        EXPECT_TRUE(baseline.contains(w.repeat())) << w.what;
        EXPECT_TRUE(ignored.contains(w.repeat())) << w.what;
        // The record renamed since: still known, but judged again.
        Written renamed = w;
        renamed.name += "x";
        EXPECT_EQ(baseline.contains(renamed.repeat()), !w.record.key.empty()) << w.what;
        EXPECT_FALSE(ignored.contains(renamed.repeat())) << w.what;
    }
}

// Comments, blank lines, the column names of a report and CR LF line ends
// in an ignore file; "#" opens a comment only at the start of a line, where
// a company name starting with it is written \x23, by the report itself, so
// a line cut from a report is never a comment.
TEST(ReviewFiles, IgnoreFileCommentsAndLineEnds)
{
    testing::TempDir temp;
    const Written hash{"", "#1 d.o.o.", "Kos #2", "KOS #2", {1, {}}, {2, {}}};
    const Written plain{"", "Alfa", "Mlin", "MLIN", {1, {{"ID", "1"}}}, {3, {{"ID", "3"}}}};
    const std::string file = "company\tfirst\tname\tfirst_position\tposition\tfirst_key\tkey\n"
                             "# reviewed 2026-03-01\n\n   \n" + formatRepeat(OutputFormat::Tsv, hash.repeat())
        + "\r\n" + formatRepeat(OutputFormat::Tsv, plain.repeat()) + "\r\n";
    EXPECT_TRUE(formatRepeat(OutputFormat::Tsv, hash.repeat()).starts_with("\\x231 d.o.o.\t"));
    ReviewedPairs ignored(Sameness::RecordsAndNames);
    readIgnoreFile(temp.write("ignore.tsv", file).string(), ignored);
    EXPECT_TRUE(ignored.contains(hash.repeat()));
    EXPECT_TRUE(ignored.contains(plain.repeat()));
    EXPECT_EQ(ignored.size(), 2u);
}

// A file saved by a Windows editor may start with a byte order mark: it is
// no part of the first line, which was once never matched (its company read
// as the mark and the company), so the first pair listed was printed every night.
TEST(ReviewFiles, AByteOrderMarkBeforeTheFirstLine)
{
    testing::TempDir temp;
    const Written plain{"", "Alfa", "Mlin", "MLIN", {1, {{"ID", "1"}}}, {3, {{"ID", "3"}}}};
    const std::string mark = "\xEF\xBB\xBF";
    ReviewedPairs ignored(Sameness::RecordsAndNames);
    readIgnoreFile(temp.write("ignore.tsv", mark + formatRepeat(OutputFormat::Tsv, plain.repeat()) + "\r\n").string(),
        ignored);
    EXPECT_TRUE(ignored.contains(plain.repeat()));
    ReviewedPairs header(Sameness::RecordsAndNames);
    readIgnoreFile(temp.write("header.tsv", mark + "company\tfirst\tname\tfirst_position\tposition\tfirst_key\tkey\n"
        + formatRepeat(OutputFormat::Tsv, plain.repeat()) + "\n").string(), header);
    EXPECT_TRUE(header.contains(plain.repeat()));
    ReviewedPairs baseline(Sameness::Records);
    readBaseline(temp.write("baseline.json", mark + formatRepeat(OutputFormat::Json, plain.repeat()) + "\n").string(),
        baseline);
    EXPECT_TRUE(baseline.contains(plain.repeat()));
    // Only at the start of the file: elsewhere it is part of a name.
    ReviewedPairs later(Sameness::RecordsAndNames);
    const Written marked{"", mark + "Alfa", "Mlin", "MLIN", {1, {{"ID", "1"}}}, {3, {{"ID", "3"}}}};
    readIgnoreFile(temp.write("later.tsv", "# judged\n" + formatRepeat(OutputFormat::Tsv, marked.repeat()) + "\n").string(),
        later);
    EXPECT_TRUE(later.contains(marked.repeat()));
    EXPECT_FALSE(later.contains(plain.repeat()));
}

TEST(TsvFields, WhatNoReportWrites)
{
    for (const char* field : {"a\\", "\\q", "\\x4", "\\xg0", "\\u12", "\\u12g4", "\\ud800", "\\N"})
        EXPECT_FALSE(fromTsvField(field)) << field;
    for (const char* key : {"ID", "ID=1;", ";", "A=1=2", "A=1;;B=2", "A=\\q"})
        EXPECT_FALSE(fromTsvKey(key)) << key;
    EXPECT_EQ(fromTsvField("\\u017d\\x41\\U"), std::nullopt);
    EXPECT_EQ(fromTsvField("\\u017D\\x41"), "ŽA");
    ASSERT_TRUE(fromTsvKey(""));
    EXPECT_TRUE(fromTsvKey("")->empty());
}

// Each option may be given more than once, every file counting.
TEST(ParseOptions, BaselineAndIgnoreFiles)
{
    const Options options = parseOptions({"--baseline", "a.json", "--ignore=x.tsv", "--baseline=b.json",
        "--ignore", "y.tsv", "--match", "similar", "--all-companies", "--jobs", "4"});
    EXPECT_EQ(options.baselines, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(options.ignores, (std::vector<std::string>{"x.tsv", "y.tsv"}));
    EXPECT_TRUE(parseOptions({"--one-database", "--ignore", "x"}).baselines.empty());

    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--baseline", ""}, "--baseline needs a file name"},
        {{"--ignore="}, "--ignore needs a file name"},
        {{"--baseline"}, "option --baseline needs a value"},
        {{"--list-aliases", "--ignore", "x"}, "--ignore cannot be combined with --list-aliases"},
        {{"--set-interbase-password", "--baseline", "x"}, "--baseline cannot be combined with --set-interbase-password"},
    };
    for (const auto& [args, message] : bad) {
        try {
            parseOptions(args);
            ADD_FAILURE() << "no usage error for " << args[0];
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
} // namespace kontrola::cli
