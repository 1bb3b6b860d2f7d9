// The nightly review through the real kontrola-check: --baseline prints only
// what is new, --ignore never again what was judged different, over real
// Firebird databases (with and without a primary key), Paradox folders
// (keyless and keyed) and a register of several companies, with jobs.
#include "CliFixture.h"

#include "fbtestdb/EmbeddedDatabase.h"
#include "paradoxwriter/ParadoxWriter.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace kontrola::clitest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string firebirdAlias(const std::string& name, const fs::path& file)
{
    return "[alias " + name + "]\nTYPE = INTRBASE\nSERVER NAME = " + file.string() + "\nUSER NAME = SYSDBA\n\n";
}

std::string paradoxAlias(const std::string& name, const fs::path& folder)
{
    return "[alias " + name + "]\nTYPE = STANDARD\nPATH = " + folder.string() + "\nDEFAULT DRIVER = PARADOX\n\n";
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

void sql(const fs::path& file, const std::string& statement)
{
    auto database = fbtestdb::EmbeddedDatabase::open(file);
    database.execute(statement);
}

// Records as (ID, Naziv), in table order.
using Rows = std::vector<std::pair<int, std::string>>;

class Review : public CliFixture {
protected:
    fs::path write(const std::string& name, const std::string& text)
    {
        const fs::path file = dir() / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

    // SUBJEKT (ID, NAZIV) made with the embedded engine, the rows in the
    // order given; ID is the primary key when `keyed`.
    fs::path firebirdTable(const std::string& name, const Rows& rows, bool keyed)
    {
        const fs::path file = dir() / (name + ".fdb");
        fs::remove(file);
        auto database = fbtestdb::EmbeddedDatabase::create(file);
        database.execute(std::string("CREATE TABLE SUBJEKT (ID INTEGER NOT NULL") + (keyed ? " PRIMARY KEY" : "")
            + ", NAZIV VARCHAR(120))");
        database.insertRows("INSERT INTO SUBJEKT (ID, NAZIV) VALUES (?, ?)", rows.size(),
            [&](std::size_t i) { return fbtestdb::Row{std::to_string(rows[i].first), rows[i].second}; });
        return file;
    }

    // A Paradox SUBJEKT (Sifra, Naziv), keyed by Sifra when `keyed`.
    fs::path paradoxTable(const std::string& name, const Rows& rows, bool keyed)
    {
        const fs::path folder = dir() / name;
        fs::create_directories(folder);
        paradoxwriter::ParadoxWriter writer({.codePage = 1250, .keyed = keyed, .tableName = "SUBJEKT.DB"});
        writer.addField("Sifra", 'I');
        writer.addField("Naziv", 'A', 80);
        for (const auto& [id, name] : rows)
            writer.addRecord({std::to_string(id), name});
        writer.write(folder / "SUBJEKT.DB");
        return folder;
    }
};

// The JSON report's pairs of positions, line by line.
std::vector<std::pair<int, int>> positions(const std::string& json)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& line : lines(json)) {
        const auto object = nlohmann::json::parse(line);
        out.emplace_back(object.at("first_position").get<int>(), object.at("position").get<int>());
    }
    return out;
}

// A baseline of one run, then new records: every format and match mode
// prints exactly the lines of the full report whose pair is not in the
// baseline, byte for byte, with status 1; then nothing new, status 0.
TEST_F(Review, BaselinePrintsOnlyNewRepeatsInEveryFormatAndMode)
{
    const auto file = firebirdDatabase("firma",
        {"Mlin d.o.o.", "MLIN D.O.O.", "Cena", "Žaga", "ŽAGA", "Mlin d. o. o."});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    const auto first = run({"--one-database", "--format", "json"});
    ASSERT_EQ(first.exitStatus, 1) << first.err;
    const auto baseline = write("baseline.json", first.out);
    const std::set<std::pair<int, int>> known = {{1, 2}, {4, 5}};
    ASSERT_EQ(positions(first.out), (std::vector<std::pair<int, int>>(known.begin(), known.end())));

    sql(file, "INSERT INTO SUBJEKT (ID, NAZIV) VALUES (7, 'mlin d.o.o.')");
    sql(file, "INSERT INTO SUBJEKT (ID, NAZIV) VALUES (8, 'CENA')");

    const std::map<std::string, std::string> anchors = {
        {"exact", "Mlin d.o.o. <---> mlin d.o.o.\nCena <---> CENA\n"},
        {"fingerprint", "Mlin d.o.o. <---> Mlin d. o. o.\nMlin d.o.o. <---> mlin d.o.o.\nCena <---> CENA\n"},
    };
    for (const std::string mode : {"exact", "fingerprint", "similar"}) {
        const std::vector<std::string> check = {"--one-database", "--match", mode};
        auto json = check;
        json.insert(json.end(), {"--format", "json"});
        const auto pairs = positions(run(json).out);
        for (const std::string format : {"text", "tsv", "json"}) {
            SCOPED_TRACE(mode + " " + format);
            auto args = check;
            args.insert(args.end(), {"--format", format});
            const auto all = lines(run(args).out);
            ASSERT_EQ(all.size(), pairs.size());
            std::vector<std::string> fresh;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (!known.count(pairs[i]))
                    fresh.push_back(all[i]);
            args.insert(args.end(), {"--baseline", baseline.string()});
            const auto reviewed = run(args);
            EXPECT_EQ(reviewed.out, joined(fresh));
            EXPECT_EQ(reviewed.err, "");
            EXPECT_EQ(reviewed.exitStatus, 1);
            if (format == "text" && anchors.count(mode)) {
                EXPECT_EQ(reviewed.out, anchors.at(mode));
            }
        }
    }

    // Tonight's report as the new baseline: nothing new, status 0.
    const auto tonight = write("tonight.json", run({"--one-database", "--format", "json"}).out);
    const auto quiet = run({"--one-database", "--baseline", tonight.string()});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.exitStatus, 0);
}

// A record of a table with a key is known by its key, one of a keyless
// table by its name and position: a record renamed (still repeating) stays
// known in the one and is new in the other; a record inserted in front
// moves every later one of a keyless table, and none of a keyed one.
TEST_F(Review, RecordsAreKnownByKeyElseByNameAndPosition)
{
    const Rows before = {{1, "Mlin"}, {2, "MLIN"}, {3, "Kos"}, {4, "KOS"}};
    const Rows renamed = {{1, "Mlin"}, {2, "MLIN"}, {3, "Kos"}, {4, "kos"}, {5, "mlin"}};
    const Rows inFront = {{0, "Pekarna"}, {1, "Mlin"}, {2, "MLIN"}, {3, "Kos"}, {4, "KOS"}};
    struct Kind {
        const char* what;
        bool keyed;
        std::function<std::string(const Rows&)> alias;
    };
    const Kind kinds[] = {
        {"Firebird with a primary key", true,
            [&](const Rows& rows) { return firebirdAlias("IBZorvak", firebirdTable("keyed", rows, true)); }},
        {"Firebird without a key", false,
            [&](const Rows& rows) { return firebirdAlias("IBZorvak", firebirdTable("plain", rows, false)); }},
        {"Paradox keyed", true,
            [&](const Rows& rows) { return paradoxAlias("IBZorvak", paradoxTable("keyed", rows, true)); }},
        {"Paradox without a key", false,
            [&](const Rows& rows) { return paradoxAlias("IBZorvak", paradoxTable("plain", rows, false)); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        writeEngineConfig(kind.alias(before));
        const auto first = run({"--one-database", "--format", "json"});
        ASSERT_EQ(first.exitStatus, 1) << first.err;
        const auto baseline = write("baseline.json", first.out);
        const std::vector<std::string> reviewed = {"--one-database", "--baseline", baseline.string()};

        writeEngineConfig(kind.alias(renamed));
        const auto result = run(reviewed);
        EXPECT_EQ(result.out, kind.keyed ? "Mlin <---> mlin\n" : "Kos <---> kos\nMlin <---> mlin\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);

        writeEngineConfig(kind.alias(inFront));
        const auto moved = run(reviewed);
        EXPECT_EQ(moved.out, kind.keyed ? "" : "Mlin <---> MLIN\nKos <---> KOS\n");
        EXPECT_EQ(moved.err, "");
        EXPECT_EQ(moved.exitStatus, kind.keyed ? 0 : 1);
    }
}

// Pairs judged different, cut from a TSV report into the ignore file (with
// a comment), are never printed again, in any format; once one of their
// records is renamed, the pair is printed again. Through a keyed Firebird
// table and a keyless Paradox one.
TEST_F(Review, IgnoredPairsStayAwayUntilARecordIsRenamed)
{
    const Rows rows = {{1, "Kovač Janez s.p."}, {2, "KOVAČ JANEZ S.P."}, {3, "Mlin"}, {4, "MLIN"}};
    Rows renamedRows = rows;
    renamedRows[1].second = "kovač janez s.p.";
    struct Kind {
        const char* what;
        std::function<std::string(const Rows&)> alias;
    };
    const Kind kinds[] = {
        {"Firebird with a primary key",
            [&](const Rows& r) { return firebirdAlias("IBZorvak", firebirdTable("keyed", r, true)); }},
        {"Paradox without a key",
            [&](const Rows& r) { return paradoxAlias("IBZorvak", paradoxTable("plain", r, false)); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        writeEngineConfig(kind.alias(rows));
        const auto tsv = lines(run({"--one-database", "--format", "tsv"}).out);
        ASSERT_EQ(tsv.size(), 2u);
        const auto ignore = write("ignore.tsv", "# two sole proprietors, checked 2026-03-02\n" + tsv[0] + "\n");

        for (const std::string format : {"text", "tsv", "json"}) {
            const auto all = lines(run({"--one-database", "--format", format}).out);
            const auto result = run({"--one-database", "--format", format, "--ignore", ignore.string()});
            EXPECT_EQ(result.out, all.at(1) + "\n") << format;
            EXPECT_EQ(result.exitStatus, 1) << format;
        }
        const auto both = write("both.tsv", tsv[0] + "\r\n" + tsv[1] + "\r\n");
        const auto none = run({"--one-database", "--ignore", both.string()});
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "");
        EXPECT_EQ(none.exitStatus, 0);

        writeEngineConfig(kind.alias(renamedRows));
        const auto again = run({"--one-database", "--ignore", both.string()});
        EXPECT_EQ(again.out, "Kovač Janez s.p. <---> kovač janez s.p.\n");
        EXPECT_EQ(again.exitStatus, 1);
    }
}

// In the fingerprint and similar modes a listed pair keeps its records
// apart: when the first record was judged different from both others, the
// two others are compared with each other, a pair nobody has judged yet.
TEST_F(Review, FingerprintAndSimilarModesKeepListedRecordsApart)
{
    const auto file = firebirdDatabase("firma",
        {"Kovač Janez s.p.", "Pekarna Kruh", "Janez Kovač s.p.", "KOVAČ JANEZ S.P.", "Pekarna  kruh"});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    for (const std::string mode : {"fingerprint", "similar"}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> check = {"--one-database", "--match", mode};
        auto tsvArgs = check;
        tsvArgs.insert(tsvArgs.end(), {"--format", "tsv"});
        const auto tsv = lines(run(tsvArgs).out);
        ASSERT_EQ(tsv.size(), 3u); // 1-3, 1-4, 2-5
        const auto ignore = write("ignore.tsv", tsv[0] + "\n" + tsv[1] + "\n");

        auto args = check;
        args.insert(args.end(), {"--ignore", ignore.string()});
        EXPECT_EQ(run(args).out, "Janez Kovač s.p. <---> KOVAČ JANEZ S.P.\nPekarna Kruh <---> Pekarna  kruh\n");
        args.insert(args.end(), {"--format", "json"});
        const auto json = lines(run(args).out);
        ASSERT_EQ(json.size(), 2u);
        EXPECT_EQ(json[0], "{\"company\":\"\",\"first\":\"Janez Kovač s.p.\",\"name\":\"KOVAČ JANEZ S.P.\","
                           "\"first_position\":3,\"position\":4,\"first_key\":{\"ID\":\"3\"},\"key\":{\"ID\":\"4\"},"
                           "\"match\":\""
                + mode + "\",\"group\":\"janez kovac s.p.\"}");

        // With last night's report as the baseline, that pair is what is new.
        auto jsonArgs = check;
        jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
        const auto baseline = write("baseline.json", run(jsonArgs).out);
        args = check;
        args.insert(args.end(), {"--ignore", ignore.string(), "--baseline", baseline.string()});
        const auto nightly = run(args);
        EXPECT_EQ(nightly.out, "Janez Kovač s.p. <---> KOVAČ JANEZ S.P.\n");
        EXPECT_EQ(nightly.exitStatus, 1);
    }
}

// The exact mode keeps listed records apart too: of four records of one name,
// the first was judged different from the second and the third, which were
// then never compared with each other, a pair nobody judged left out of
// every report. The fourth, named by no pair, stays with the first.
TEST_F(Review, ExactModeComparesTheRecordsJudgedDifferentFromTheFirst)
{
    const auto file = firebirdDatabase("firma",
        {"Kovač Janez s.p.", "KOVAČ JANEZ S.P.", "Kovač Janez S.P.", "kovač janez s.p."});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    const auto tsv = lines(run({"--one-database", "--format", "tsv"}).out);
    ASSERT_EQ(tsv.size(), 3u); // 1-2, 1-3, 1-4
    const auto ignore = write("ignore.tsv", tsv[0] + "\n" + tsv[1] + "\n");

    const auto reviewed = run({"--one-database", "--ignore", ignore.string(), "--summary"});
    EXPECT_EQ(reviewed.out, "KOVAČ JANEZ S.P. <---> Kovač Janez S.P.\nKovač Janez s.p. <---> kovač janez s.p.\n");
    EXPECT_THAT(reviewed.err, HasSubstr("2 repeats (2 new, 0 known, 2 ignored)"));
    EXPECT_EQ(reviewed.exitStatus, 1);

    // That pair judged too: only the record no pair names is left.
    const auto next = lines(run({"--one-database", "--format", "tsv", "--ignore", ignore.string()}).out);
    ASSERT_EQ(next.size(), 2u);
    const auto all = write("ignore.tsv", tsv[0] + "\n" + tsv[1] + "\n" + next[0] + "\n");
    const auto last = run({"--one-database", "--ignore", all.string()});
    EXPECT_EQ(last.out, "Kovač Janez s.p. <---> kovač janez s.p.\n");
    EXPECT_EQ(last.exitStatus, 1);
}

// Every company of a register, one by one or in jobs: the same lines, in
// register order; a pair belongs to its company, so the same records of
// another company are still printed.
TEST_F(Review, RegisterOfSeveralCompaniesWithJobs)
{
    const std::vector<std::string> names = {"Mlin", "MLIN", "Kos", "KOS", "Žaga", "ŽAGA"};
    const auto alfa = firebirdDatabase("alfa", names);
    const auto beta = firebirdDatabase("beta", names);
    const auto gama = firebirdDatabase("gama", {"Cena", "CENA"});
    writeEngineConfig(firebirdAlias("IBZorvak", dir() / "own.fdb"));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()}, {"Beta", "SERVER NAME=" + beta.string()},
        {"Gama", "SERVER NAME=" + gama.string()}});

    const auto baseline = write("baseline.json", run({"--all-companies", "--format", "json"}).out);
    const auto tsv = lines(run({"--all-companies", "--format", "tsv"}).out);
    ASSERT_EQ(tsv.size(), 7u);
    // Alfa's Kos pair and Beta's Žaga pair judged different.
    const auto ignore = write("ignore.tsv", tsv[1] + "\n" + tsv[5] + "\n");
    for (const auto& file : {alfa, beta})
        sql(file, "INSERT INTO SUBJEKT (ID, NAZIV) VALUES (7, 'kos')");
    sql(gama, "INSERT INTO SUBJEKT (ID, NAZIV) VALUES (3, 'cena')");

    const std::string expected = "Pod: Alfa <---> Mlin <---> MLIN\n"
                                 "Pod: Alfa <---> Žaga <---> ŽAGA\n"
                                 "Pod: Alfa <---> Kos <---> kos\n"
                                 "Pod: Beta <---> Mlin <---> MLIN\n"
                                 "Pod: Beta <---> Kos <---> KOS\n"
                                 "Pod: Beta <---> Kos <---> kos\n"
                                 "Pod: Gama <---> Cena <---> CENA\n"
                                 "Pod: Gama <---> Cena <---> cena\n";
    const std::string fresh = "Pod: Alfa <---> Kos <---> kos\n"
                              "Pod: Beta <---> Kos <---> kos\n"
                              "Pod: Gama <---> Cena <---> cena\n";
    struct Case {
        std::vector<std::string> review;
        std::string out;
    };
    const Case cases[] = {
        {{"--ignore", ignore.string()}, expected},
        {{"--ignore", ignore.string(), "--baseline", baseline.string()}, fresh},
    };
    // Fingerprint and similar modes group these names as exact mode does,
    // keeping the listed records apart: the same lines, in every format.
    for (const Case& c : cases) {
        for (const std::string mode : {"exact", "fingerprint", "similar"}) {
            for (const std::string format : {"text", "tsv", "json"}) {
                SCOPED_TRACE(std::to_string(c.review.size()) + " " + mode + " " + format);
                auto args = c.review;
                args.insert(args.end(),
                    {"--match", mode, "--all-companies", "--keep-going", "--format", format, "--jobs", "3"});
                const auto jobs = run(args);
                args.back() = "1";
                const auto oneByOne = run(args);
                if (format == "text")
                    EXPECT_EQ(oneByOne.out, c.out);
                else
                    EXPECT_EQ(lines(oneByOne.out).size(), lines(c.out).size());
                EXPECT_EQ(jobs.out, oneByOne.out);
                EXPECT_EQ(jobs.err, "");
                EXPECT_EQ(jobs.exitStatus, 1);
                EXPECT_EQ(oneByOne.exitStatus, 1);
            }
        }
    }
}

// A company whose name starts with "#": its TSV line must not read as a
// comment of the ignore file it is moved into, or the pair judged different
// would be printed night after night.
TEST_F(Review, CompanyNamedWithLeadingHashIsNoComment)
{
    const auto alfa = firebirdDatabase("alfa", {"Mlin", "MLIN"});
    const auto servis = firebirdDatabase("servis", {"Kos", "KOS"});
    writeEngineConfig(firebirdAlias("IBZorvak", dir() / "own.fdb"));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()}, {"#1 Servis", "SERVER NAME=" + servis.string()}});
    const auto tsv = lines(run({"--all-companies", "--format", "tsv"}).out);
    ASSERT_EQ(tsv.size(), 2u);
    EXPECT_EQ(tsv[1].substr(0, 13), "\\x231 Servis\t");
    const auto ignore = write("ignore.tsv", "# judged two subjects\n" + tsv[1] + "\n");
    const auto reviewed = run({"--all-companies", "--ignore", ignore.string(), "--summary"});
    EXPECT_EQ(reviewed.out, "Pod: Alfa <---> Mlin <---> MLIN\n");
    EXPECT_THAT(reviewed.err, HasSubstr("1 repeat (1 new, 0 known, 1 ignored)"));
}

// A CHAR key is read with its padding, so a TSV line ends in blanks, which
// an editor or a copy from the terminal takes away; the databases compare
// keys without trailing blanks, and so does the review: the line still
// names its pair.
TEST_F(Review, KeyValuesCompareWithoutTrailingBlanks)
{
    const fs::path file = dir() / "padded.fdb";
    {
        auto database = fbtestdb::EmbeddedDatabase::create(file);
        database.execute("CREATE TABLE SUBJEKT (SIFRA CHAR(6) NOT NULL PRIMARY KEY, NAZIV VARCHAR(40))");
        database.execute("INSERT INTO SUBJEKT VALUES ('K1', 'Kos')");
        database.execute("INSERT INTO SUBJEKT VALUES ('K2', 'KOS')");
    }
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    const auto tsv = lines(run({"--one-database", "--format", "tsv"}).out);
    ASSERT_EQ(tsv.size(), 1u);
    ASSERT_EQ(tsv[0].substr(tsv[0].size() - 3), "   ");
    const auto trimmed = tsv[0].substr(0, tsv[0].find_last_not_of(' ') + 1);
    const auto ignore = write("ignore.tsv", trimmed + "\n");
    const auto reviewed = run({"--one-database", "--ignore", ignore.string(), "--summary"});
    EXPECT_EQ(reviewed.out, "");
    EXPECT_THAT(reviewed.err, HasSubstr("0 repeats (0 new, 0 known, 1 ignored)"));
    EXPECT_EQ(reviewed.exitStatus, 0);
}

// A report knows a company only by its name: where the register names two
// companies alike, the baseline of the one would hide the new repeats of the
// other whose records have the same keys. The review refuses such a register.
TEST_F(Review, RegisterNamingACompanyTwiceIsRefused)
{
    const auto first = firebirdDatabase("first", {"Mlin", "MLIN"});
    const auto second = firebirdDatabase("second", {"Mlin", "Pek"});
    writeEngineConfig(firebirdAlias("IBZorvak", dir() / "own.fdb"));
    writeRegister({{"Alfa", "SERVER NAME=" + first.string()}, {"Beta", "SERVER NAME=" + second.string()},
        {"Alfa", "SERVER NAME=" + second.string()}});
    const auto baseline = write("baseline.json", run({"--all-companies", "--format", "json"}).out);
    const auto ignore = write("ignore.tsv", "");
    sql(second, "UPDATE SUBJEKT SET NAZIV = 'MLIN' WHERE ID = 2");

    for (const std::string option : {"--baseline", "--ignore"}) {
        SCOPED_TRACE(option);
        const auto reviewed = run({"--all-companies", option, (option == "--ignore" ? ignore : baseline).string()});
        EXPECT_EQ(reviewed.out, "");
        EXPECT_THAT(reviewed.err, HasSubstr("names the company Alfa twice"));
        EXPECT_EQ(reviewed.exitStatus, 2);
    }
    // Without a review both are checked, as ever.
    EXPECT_EQ(run({"--all-companies"}).out, "Pod: Alfa <---> Mlin <---> MLIN\nPod: Beta <---> Mlin <---> MLIN\n"
                                           "Pod: Alfa <---> Mlin <---> MLIN\n");
}

// A baseline or ignore file that cannot be read, or is not what it should
// be, fails the run before any database is opened, naming the file and the
// line: never an empty filter that would pass everything or nothing.
TEST_F(Review, DamagedFilesAreFailuresNamingFileAndLine)
{
    const auto file = firebirdDatabase("firma", {"Mlin", "MLIN"});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    const std::string good = lines(run({"--one-database", "--format", "json"}).out).at(0);
    const std::string goodTsv = lines(run({"--one-database", "--format", "tsv"}).out).at(0);
    const std::string notAReport = "; a baseline is a --format json report of kontrola-check.\n";

    struct Case {
        const char* what;
        const char* option;
        std::string content;
        std::string err; // after "kontrola-check: <file>: "
    };
    const Case cases[] = {
        {"a text report", "--baseline", "Mlin <---> MLIN\n", "line 1: not JSON (at byte 1)" + notAReport},
        {"JSON of another program", "--baseline", good + "\n{\"name\":\"IBZorvak\",\"driver\":\"INTRBASE\"}\n",
            "line 2: no \"company\" text" + notAReport},
        {"cut short", "--baseline", good + "\n" + good.substr(0, 40), 
            "line 2: the line ends inside its JSON text; the file seems cut short.\n"},
        {"cut short before blank lines", "--baseline", good + "\n" + good.substr(0, 40) + "\n\n \n",
            "line 2: the line ends inside its JSON text; the file seems cut short.\n"},
        {"pretty-printed", "--baseline", "{\n  \"company\": \"\",\n  \"first\": \"Mlin\"\n}\n",
            "line 1: the line ends inside its JSON text, and more lines follow: JSON spread over lines is no "
            "report, whose every line is one repeat" + notAReport},
        {"a repeat without its records", "--baseline",
            "{\"company\":\"\",\"first\":\"Mlin\",\"name\":\"MLIN\"}\n",
            "line 1: no \"first_position\" record position (a whole number from 1)" + notAReport},
        {"a key that is no object of texts", "--baseline",
            "\n" + good.substr(0, good.find("\"first_key\"")) + "\"first_key\":{\"ID\":1},\"key\":{}}\n",
            "line 2: no \"first_key\" object of key columns to texts" + notAReport},
        {"not an object", "--baseline", "[1,2]\n", "line 1: not a JSON object" + notAReport},
        {"a text report line to ignore", "--ignore", goodTsv + "\nMlin <---> MLIN\n",
            "line 2: a line of a --format tsv report has 7 fields separated by tabs (company, first, name, "
            "first_position, position, first_key, key), and this one has 1.\n"},
        {"a JSON line to ignore", "--ignore", good + "\n",
            "line 1: a line of a --format tsv report has 7 fields separated by tabs (company, first, name, "
            "first_position, position, first_key, key), and this one has 1.\n"},
        {"a position that is no number", "--ignore", "\tMlin\tMLIN\t1\tzwei\tID=1\tID=2\n",
            "line 1: position \"zwei\" is not a record position, a whole number from 1.\n"},
        {"a key that is no pairs", "--ignore", "# ok\n\tMlin\tMLIN\t1\t2\tID\tID=2\n",
            "line 2: first_key \"ID\" is not NAME=VALUE pairs joined by \";\", nor empty as for a table without "
            "a key.\n"},
        {"an escape no report writes", "--ignore", "\tMl\\in\tMLIN\t1\t2\tID=1\tID=2\n",
            "line 1: first holds a backslash that starts no escape of a --format tsv report.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = write("review-file", c.content);
        const auto result = run({"--one-database", c.option, path.string()});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "kontrola-check: " + path.string() + ": " + c.err);
        EXPECT_EQ(result.exitStatus, 2);
    }

    const auto missing = dir() / "missing.json";
    const auto result = run({"--one-database", "--baseline", missing.string()});
    EXPECT_EQ(result.err, "kontrola-check: Cannot read the baseline " + missing.string()
            + ": No such file or directory.\n");
    EXPECT_EQ(result.exitStatus, 2);
    const auto folder = run({"--one-database", "--ignore", dir().string()});
    EXPECT_EQ(folder.err, "kontrola-check: Cannot read the ignore file " + dir().string() + ": Is a directory.\n");
    EXPECT_EQ(folder.exitStatus, 2);
    // What is no report of any size: a device, a line without end, a pipe
    // that never ends. Each fails at once with its reason, instead of taking
    // the memory or reading forever.
    const auto longLine = write("long-line", std::string((std::size_t{16} << 20) + 1, 'x'));
    struct Endless {
        const char* what;
        std::string shell; // what feeds standard input, then kontrola-check reads FILE
        std::string file;
        std::string err;
    };
    const Endless endless[] = {
        {"a device", "true", "/dev/zero", "Cannot read the ignore file /dev/zero: it is a character device, not a file.\n"},
        {"a line longer than any report's", "true", longLine.string(),
            longLine.string() + ": line 1: longer than any line of a report (16 MiB), so this is no ignore file.\n"},
        {"a pipe that never ends", "yes '# judged different'", "/dev/stdin",
            "Cannot read the ignore file /dev/stdin: it holds more than 128 MiB, far more than a report of repeats "
            "anyone reviews.\n"},
    };
    for (const Endless& e : endless) {
        SCOPED_TRACE(e.what);
        ChildSetup fed;
        // The time limit only ends a run that reads forever.
        fed.args = {"/bin/sh", "-c", e.shell + " | exec timeout 120 \"$0\" \"$@\"", KONTROLA_CHECK_EXE,
            "--one-database", "--ignore", e.file};
        fed.environment = environment();
        const auto result = runChild(fed);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "kontrola-check: " + e.err);
        EXPECT_EQ(result.exitStatus, 2);
    }

    // An empty baseline is the report of a night without repeats.
    const auto empty = run({"--one-database", "--baseline", write("empty.json", "").string()});
    EXPECT_EQ(empty.out, "Mlin <---> MLIN\n");
    EXPECT_EQ(empty.exitStatus, 1);
}

} // namespace
} // namespace kontrola::clitest
