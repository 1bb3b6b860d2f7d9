// The check run of kontrola-check over real databases: Firebird embedded,
// Paradox folders and a company register written as a real Paradox table.
#include "CliFixture.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace kontrola::clitest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string firebirdAlias(const std::string& name, const std::filesystem::path& file)
{
    return "[alias " + name + "]\nTYPE = INTRBASE\nSERVER NAME = " + file.string() + "\nUSER NAME = SYSDBA\n\n";
}

std::string paradoxAlias(const std::string& name, const std::filesystem::path& folder)
{
    return "[alias " + name + "]\nTYPE = STANDARD\nPATH = " + folder.string() + "\nDEFAULT DRIVER = PARADOX\n\n";
}

class CheckRun : public CliFixture {};

TEST_F(CheckRun, OneDatabasePrintsTheReportLinesAndExitsOneForRepeats)
{
    const auto file = firebirdDatabase("one", {"Mlin", "Žaga d.o.o.", "MLIN", "Cena", "Čena", "žaga D.O.O.",
                                                  "mlin", "Mlin "});
    writeEngineConfig(firebirdAlias("IBZorvak", file));

    const auto result = run({});
    EXPECT_EQ(result.out, "Mlin <---> MLIN\nŽaga d.o.o. <---> žaga D.O.O.\nMlin <---> mlin\n");
    EXPECT_EQ(result.err, registerFallbackNote());
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(CheckRun, NoRepeatsPrintNothingAndExitZero)
{
    const auto file = firebirdDatabase("clean", {"Mlin", "Cena", "Čena", "Mlin "});
    writeEngineConfig(firebirdAlias("ibzorvak", file));

    const auto result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, registerFallbackNote());
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CheckRun, OutputThatCannotBeWrittenIsAFailure)
{
    const auto file = firebirdDatabase("one", {"Mlin", "MLIN"});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    ChildSetup full;
    full.stdoutFile = "/dev/full";
    const std::string failure = "kontrola-check: Cannot write the report: No space left on device; its last line may be cut short.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, registerFallbackNote() + failure}, {{"--list-aliases"}, failure}};
    for (const auto& [args, err] : cases) {
        const auto result = run(args, full);
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// A disk that fills in the middle of a line: the file ends with part of a
// line, and the message says so, for that part reads as a name cut short.
TEST_F(CheckRun, OutputCutMidLineSaysTheLastLineMayBeCut)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.insert(names.end(), {"Podjetje " + std::to_string(i), "PODJETJE " + std::to_string(i)});
    // Paradox: reading writes nothing, so only the report meets the limit.
    const auto folder = paradoxDatabase("many", names);
    writeEngineConfig("[alias IBZorvak]\nTYPE = STANDARD\nPATH = " + folder.string() + "\n");
    const std::string whole = run({"--one-database"}).out;
    ASSERT_GT(whole.size(), 300u);

    ChildSetup limited;
    limited.stdoutFile = (dir() / "report.txt").string();
    limited.fileSizeLimit = 300; // a file may grow to 300 bytes, then EFBIG
    const auto result = run({"--one-database"}, limited);
    EXPECT_EQ(result.err, "kontrola-check: Cannot write the report: File too large; its last line may be cut short.\n");
    EXPECT_EQ(result.exitStatus, 2);
    std::ifstream in(limited.stdoutFile, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, whole.substr(0, 300));
    EXPECT_NE(written.back(), '\n');
}

// Where no thread can be started (a service's limit of tasks, memory that
// ran out), signals could not be taken: the run fails with a message at
// once, and the previous report stays.
TEST_F(CheckRun, NoThreadToStartIsAFailureWithAMessage)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer lays out its own memory and stops at a stack limit beyond any mapping";
#endif
    const auto folder = paradoxDatabase("one", {"Mlin", "MLIN"});
    writeEngineConfig("[alias IBZorvak]\nTYPE = STANDARD\nPATH = " + folder.string() + "\n");
    const auto report = dir() / "report.txt";
    std::ofstream(report) << "previous\n";
    ChildSetup limited;
    limited.noThreads = true;
    const auto result = run({"--one-database", "--match", "similar", "-o", report.string()}, limited);
    EXPECT_EQ(result.err, "kontrola-check: Cannot start a thread: Resource temporarily unavailable.\n");
    EXPECT_EQ(result.exitStatus, 2);
    std::ifstream in(report);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "previous\n");
}

TEST_F(CheckRun, UnknownAliasFailsAsTheErrorBoxWouldShowIt)
{
    writeEngineConfig(firebirdAlias("Other", dir() / "x.fdb"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string listThem = "kontrola-check: Run kontrola-check --list-aliases to see every alias.\n";
    for (const Case& c : {Case{{"--alias", "Nope"}, "kontrola-check: Invalid alias name Nope.\n" + listThem},
             Case{{}, "kontrola-check: Invalid alias name IBZorvak.\n" + listThem}}) {
        const auto result = run(c.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exitStatus, 2);
    }
}

TEST_F(CheckRun, AllCompaniesWhenTheRegisterIsFound)
{
    const auto alfa = firebirdDatabase("alfa", {"Mlin", "MLIN", "Cena"});
    const auto beta = firebirdDatabase("beta", {"Kovač", "KOVAČ", "Mlin", "kovač"});
    writeEngineConfig(firebirdAlias("IBZorvak", dir() / "alias-own.fdb"));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()},
        {"Žaga d.o.o.", "SERVER NAME=" + beta.string()},
        {"", "SERVER NAME=" + alfa.string()}});

    const std::string all = "Pod: Alfa <---> Mlin <---> MLIN\n"
                            "Pod: Žaga d.o.o. <---> Kovač <---> KOVAČ\n"
                            "Pod: Žaga d.o.o. <---> Kovač <---> kovač\n"
                            "Mlin <---> MLIN\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--all-companies"}, {"--keep-going"}}) {
        const auto result = run(args);
        EXPECT_EQ(result.out, all);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);
    }

    // --one-database checks the alias's own database, found or not.
    const auto single = run({"--one-database"});
    EXPECT_EQ(single.out, "");
    EXPECT_THAT(single.err, HasSubstr("alias-own.fdb"));
    EXPECT_EQ(single.exitStatus, 2);
}

TEST_F(CheckRun, AllCompaniesOfParadoxFolders)
{
    const auto alfa = paradoxDatabase("alfa", {"Mlin", "mlin", "Žaga", "ŽAGA", "žaga"});
    const auto beta = paradoxDatabase("beta", {"Cena", "Čena"});
    writeEngineConfig(paradoxAlias("Par", alfa));
    writeRegister({{"Beta", "PATH=" + beta.string()}, {"Alfa", "PATH=" + alfa.string()}});

    // --keep-going takes its own loop over the register: the same lines.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--alias", "Par"}, {"--alias", "Par", "--keep-going"}}) {
        const auto result = run(args);
        EXPECT_EQ(result.out, "Pod: Alfa <---> Mlin <---> mlin\n"
                              "Pod: Alfa <---> Žaga <---> ŽAGA\n"
                              "Pod: Alfa <---> Žaga <---> žaga\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

// A register without companies checks nothing: no repeats, and standard
// error says why, in every way of running the companies.
TEST_F(CheckRun, AnEmptyRegisterSaysNothingWasChecked)
{
    const auto own = paradoxDatabase("own", {"Mlin", "mlin"});
    writeEngineConfig(paradoxAlias("Par", own));
    writeRegister({});
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--alias", "Par"}, {"--alias", "Par", "--keep-going"}, {"--alias", "Par", "--jobs", "3"}}) {
        SCOPED_TRACE(args.back());
        const auto result = run(args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
            "kontrola-check: The company register c:\\Podjetje.DB lists no companies, so nothing was checked.\n");
        EXPECT_EQ(result.exitStatus, 0);
    }
}

TEST_F(CheckRun, AllCompaniesWithoutARegisterIsAFailure)
{
    const auto file = firebirdDatabase("one", {"Mlin", "MLIN"});
    writeEngineConfig(firebirdAlias("IBZorvak", file));

    const auto result = run({"--all-companies"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        "kontrola-check: The company register c:\\Podjetje.DB was not found at " + (driveC() / "Podjetje.DB").string()
            + ", so all companies cannot be checked.\n");
    EXPECT_EQ(result.exitStatus, 2);
}

TEST_F(CheckRun, AFailingCompanyStopsTheRunUnlessKeepGoing)
{
    const auto alfa = firebirdDatabase("alfa", {"Mlin", "MLIN"});
    const auto beta = firebirdDatabase("beta", {"Mlin", "MLIN"}, false);
    const auto gama = firebirdDatabase("gama", {"Cena", "CENA"});
    const auto missing = dir() / "missing.fdb";
    writeEngineConfig(firebirdAlias("IBZorvak", alfa));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()},
        {"Beta", "SERVER NAME=" + beta.string()},
        {"Gama", "SERVER NAME=" + gama.string()},
        {"Delta", "SERVER NAME=" + missing.string()}});

    // The lines found before the failure stay printed; the rest is skipped.
    // The message names the company, as the engine's own text does not.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--jobs", "3"}}) {
        const auto stopped = run(args);
        EXPECT_EQ(stopped.out, "Pod: Alfa <---> Mlin <---> MLIN\n");
        EXPECT_EQ(stopped.err, "kontrola-check: company \"Beta\": table SUBJEKT in file " + beta.string()
            + " (alias IBZorvak) has no column Naziv.\n");
        EXPECT_EQ(stopped.exitStatus, 2);
    }

    const auto kept = run({"--keep-going"});
    EXPECT_EQ(kept.out, "Pod: Alfa <---> Mlin <---> MLIN\nPod: Gama <---> Cena <---> CENA\n");
    EXPECT_THAT(kept.err, StartsWith("kontrola-check: company \"Beta\": table SUBJEKT in file " + beta.string()
        + " (alias IBZorvak) has no column Naziv.\nkontrola-check: company \"Delta\": "));
    EXPECT_THAT(kept.err, HasSubstr(missing.string()));
    // One message per failing company (a message may have lines of its own).
    EXPECT_EQ(kept.err.find("company \"", 20), kept.err.find("company \"Delta\""));
    EXPECT_EQ(kept.err.find("company \"Delta\"", kept.err.find("company \"Delta\"") + 1), std::string::npos);
    // Some companies failed: neither "repeats found" nor "could not run".
    EXPECT_EQ(kept.exitStatus, 3);
}

// Folders named with letters beyond ASCII, as company folders often are: the
// path is opened as the configuration and the register spell it, in the C
// locale of cron as in a UTF-8 one or one of another character set, one
// company at a time or several.
TEST_F(CheckRun, DatabaseFilesInFoldersNamedBeyondAscii)
{
    // Made under ASCII names: this process's Firebird client takes paths in
    // the C locale's ASCII.
    const auto moved = [&](const std::string& name, const std::string& folder, std::vector<std::string> names) {
        const auto made = firebirdDatabase(name, names);
        std::filesystem::create_directories(dir() / folder);
        const auto file = dir() / folder / ("Žaga " + name + ".fdb");
        std::filesystem::rename(made, file);
        return file;
    };
    const auto alfa = moved("alfa", "Čebelarstvo Žnidaršič", {"Mlin", "MLIN"});
    const auto beta = moved("beta", "Đuro Ćirić", {"Kovač", "KOVAČ"});
    writeEngineConfig(firebirdAlias("IBZorvak", alfa));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()}, {"Beta", "SERVER NAME=" + beta.string()}});

    struct Case {
        std::vector<std::string> args;
        std::string locale;
        std::string out;
    };
    const std::string both = "Pod: Alfa <---> Mlin <---> MLIN\nPod: Beta <---> Kovač <---> KOVAČ\n";
    const Case cases[] = {
        {{"--one-database"}, "C", "Mlin <---> MLIN\n"},
        {{"--one-database"}, "C.UTF-8", "Mlin <---> MLIN\n"},
        {{"--all-companies"}, "C", both},
        {{"--all-companies", "--jobs", "2"}, "C", both},
        {{"--one-database"}, "sl_SI.ISO-8859-2", "Mlin <---> MLIN\n"},
        {{"--all-companies"}, "sl_SI.ISO-8859-2", both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.locale + " " + std::to_string(c.args.size()));
        ChildSetup setup;
        setup.environment = {{"LC_ALL", c.locale}, {"LANG", c.locale}};
        const auto result = run(c.args, setup);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

// Names with tabs, quotes, backslashes, line breaks and non-ASCII text, in a
// company whose name holds them too: every format carries them whole, each
// repeat on one line.
TEST_F(CheckRun, EachFormatCarriesEveryCharacterWhole)
{
    const auto file = firebirdDatabase("odd", {"Tab\there", "TAB\tHERE", "Pot \"Mlin\" C:\\x", "POT \"MLIN\" c:\\X",
                                                  "Line\nbreak", "LINE\nBREAK", "Žaga", "žaga"});
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    writeRegister({{"A\t\"1\"\\ Č", "SERVER NAME=" + file.string()}});

    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--format", "text"},
            // A backslash stays single in text, as the window shows it.
            R"(Pod: A\t"1"\ Č <---> Tab\there <---> TAB\tHERE
Pod: A\t"1"\ Č <---> Pot "Mlin" C:\x <---> POT "MLIN" c:\X
Pod: A\t"1"\ Č <---> Line\nbreak <---> LINE\nBREAK
Pod: A\t"1"\ Č <---> Žaga <---> žaga
)"},
        {{"--format=tsv"},
            R"(A\t"1"\\ Č	Tab\there	TAB\tHERE	1	2	ID=1	ID=2
A\t"1"\\ Č	Pot "Mlin" C:\\x	POT "MLIN" c:\\X	3	4	ID=3	ID=4
A\t"1"\\ Č	Line\nbreak	LINE\nBREAK	5	6	ID=5	ID=6
A\t"1"\\ Č	Žaga	žaga	7	8	ID=7	ID=8
)"},
        {{"--format", "json"},
            R"({"company":"A\t\"1\"\\ Č","first":"Tab\there","name":"TAB\tHERE","first_position":1,"position":2,"first_key":{"ID":"1"},"key":{"ID":"2"}}
{"company":"A\t\"1\"\\ Č","first":"Pot \"Mlin\" C:\\x","name":"POT \"MLIN\" c:\\X","first_position":3,"position":4,"first_key":{"ID":"3"},"key":{"ID":"4"}}
{"company":"A\t\"1\"\\ Č","first":"Line\nbreak","name":"LINE\nBREAK","first_position":5,"position":6,"first_key":{"ID":"5"},"key":{"ID":"6"}}
{"company":"A\t\"1\"\\ Č","first":"Žaga","name":"žaga","first_position":7,"position":8,"first_key":{"ID":"7"},"key":{"ID":"8"}}
)"},
        {{"--format", "json", "--one-database"},
            R"({"company":"","first":"Tab\there","name":"TAB\tHERE","first_position":1,"position":2,"first_key":{"ID":"1"},"key":{"ID":"2"}}
{"company":"","first":"Pot \"Mlin\" C:\\x","name":"POT \"MLIN\" c:\\X","first_position":3,"position":4,"first_key":{"ID":"3"},"key":{"ID":"4"}}
{"company":"","first":"Line\nbreak","name":"LINE\nBREAK","first_position":5,"position":6,"first_key":{"ID":"5"},"key":{"ID":"6"}}
{"company":"","first":"Žaga","name":"žaga","first_position":7,"position":8,"first_key":{"ID":"7"},"key":{"ID":"8"}}
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const auto result = run(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

TEST_F(CheckRun, ParadoxDirectoryFromTheAliasOrTheCommandLine)
{
    const auto own = paradoxDatabase("own", {"Mlin", "MLIN"});
    const auto other = paradoxDatabase("c/Podatki", {"Žaga", "žaga"});
    writeEngineConfig(paradoxAlias("Par", own));

    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const auto missing = dir() / "nope";
    const Case cases[] = {
        {{"--alias", "Par"}, "Mlin <---> MLIN\n", registerFallbackNote(), 1},
        {{"--alias", "Par", "--directory", other.string()}, "Žaga <---> žaga\n", registerFallbackNote(), 1},
        // A Windows path goes through the engine's drive mapping, ignoring case.
        {{"--alias", "Par", "--directory", "C:\\PODATKI"}, "Žaga <---> žaga\n", registerFallbackNote(), 1},
        {{"--alias", "Par", "--directory", missing.string()}, "",
            "kontrola-check: Cannot change to the directory " + missing.string() + ": " + missing.string()
                + " does not exist.\n",
            2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto result = run(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.exitStatus, c.status);
    }
}

// Which SUBJEKT.DB a single-database Paradox check reads: the alias's own
// PATH, whatever folder the program runs in, unless --directory chose one; an
// alias without PATH reads the working directory, or the chosen one.
TEST_F(CheckRun, ParadoxDirectoryOfEachAliasForm)
{
    const auto own = paradoxDatabase("own", {"Lastno", "LASTNO"});
    const auto working = paradoxDatabase("working", {"Tuje", "TUJE"});
    const auto chosen = paradoxDatabase("c/Izbrano", {"Izbrano", "izbrano"});
    const std::string path = own.string();
    writeEngineConfig(
        "[alias Standard]\nTYPE = STANDARD\nPATH = " + path + "\n\n"
        "[alias Mixed]\nTYPE = STANDARD\nPATH = " + path + "\nDEFAULT DRIVER = Paradox\n\n"
        "[alias Lower]\nTYPE = STANDARD\npath = " + path + "\ndefault driver = PARADOX\n\n"
        "[alias Exact]\nTYPE = STANDARD\nPATH = " + path + "\nDEFAULT DRIVER = PARADOX\n\n"
        "[alias NoPath]\nTYPE = STANDARD\nDEFAULT DRIVER = PARADOX\n\n");

    struct Case {
        std::string alias;
        std::vector<std::string> directory;
        std::string out;
    };
    const std::string ownLines = "Lastno <---> LASTNO\n";
    const std::string chosenLines = "Izbrano <---> izbrano\n";
    const Case cases[] = {
        {"Standard", {}, ownLines},
        {"Standard", {"--directory", chosen.string()}, chosenLines},
        {"Mixed", {}, ownLines},
        {"Mixed", {"--directory", "C:\\IZBRANO"}, chosenLines},
        {"Lower", {}, ownLines},
        {"Lower", {"--directory", chosen.string()}, chosenLines},
        {"Exact", {}, ownLines},
        {"Exact", {"--directory", "../c/Izbrano"}, chosenLines},
        {"NoPath", {}, "Tuje <---> TUJE\n"},
        {"NoPath", {"--directory", chosen.string()}, chosenLines},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--alias", c.alias, "--one-database"};
        args.insert(args.end(), c.directory.begin(), c.directory.end());
        SCOPED_TRACE(c.alias + (c.directory.empty() ? "" : " " + c.directory.back()));
        ChildSetup setup;
        setup.workingDirectory = working.string();
        const auto result = run(args, setup);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 1);
    }

    // The engine configuration named relative to where the program started
    // is still found once --directory has moved the working directory.
    ChildSetup setup;
    setup.workingDirectory = working.string();
    setup.environment["KONTROLA_ENGINE_CONFIG"] = "../engine.ini";
    const auto result = run({"--alias", "NoPath", "--one-database", "--directory", chosen.string()}, setup);
    EXPECT_EQ(result.out, chosenLines);
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace kontrola::clitest

namespace kontrola::clitest {
namespace {

// Names that could steer the administrator's terminal or split a report
// line, in a company whose name holds controls too: text and tsv write them
// as visible escapes, json reads back to the stored text.
TEST_F(CheckRun, TrickyNamesThroughEveryFormat)
{
    const std::vector<std::string> names = {"Esc\x1b[31m", "ESC\x1b[31M", "Mlin \u202Eo.o.d", "MLIN \u202EO.O.D",
        "Line\nbreak", "LINE\nBREAK", "Ctl\x01x", "CTL\x01X", "Del\x7f", "DEL\x7f", "Nel\u0085", "NEL\u0085",
        "Back\\slash", "BACK\\SLASH"};
    const auto file = firebirdDatabase("tricky", names);
    writeEngineConfig(firebirdAlias("IBZorvak", file));
    const std::string company = "Firma\x1b]0;x\x07 d.o.o.";
    writeRegister({{company, "SERVER NAME=" + file.string()}});

    const std::string visibleCompany = "Firma\\x1b]0;x\\x07 d.o.o.";
    const std::vector<std::pair<std::string, std::string>> visiblePairs = {{"Esc\\x1b[31m", "ESC\\x1b[31M"},
        {"Mlin \\u202eo.o.d", "MLIN \\u202eO.O.D"}, {"Line\\nbreak", "LINE\\nBREAK"}, {"Ctl\\x01x", "CTL\\x01X"},
        {"Del\\x7f", "DEL\\x7f"}, {"Nel\\u0085", "NEL\\u0085"}, {"Back\\\\slash", "BACK\\\\SLASH"}};

    std::string text, tsv;
    for (std::size_t i = 0; i < visiblePairs.size(); ++i) {
        const auto& [first, name] = visiblePairs[i];
        // The text report keeps a backslash single; tsv escapes it.
        const auto single = [](std::string visible) {
            for (std::size_t at = visible.find("\\\\"); at != std::string::npos; at = visible.find("\\\\", at + 1))
                visible.erase(at, 1);
            return visible;
        };
        text += "Pod: " + visibleCompany + " <---> " + single(first) + " <---> " + single(name) + "\n";
        // The table's primary key ID numbers the records from 1.
        const std::string firstPosition = std::to_string(2 * i + 1);
        const std::string position = std::to_string(2 * i + 2);
        tsv += visibleCompany + "\t" + first + "\t" + name + "\t" + firstPosition + "\t" + position + "\tID="
            + firstPosition + "\tID=" + position + "\n";
    }
    const auto textRun = run({});
    EXPECT_EQ(textRun.out, text);
    EXPECT_EQ(textRun.exitStatus, 1);
    const auto tsvRun = run({"--format", "tsv"});
    EXPECT_EQ(tsvRun.out, tsv);

    const auto jsonRun = run({"--format", "json"});
    EXPECT_EQ(jsonRun.exitStatus, 1);
    std::istringstream lines(jsonRun.out);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(2 * count + 1, names.size());
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
        EXPECT_EQ(line.find("\u202E"), std::string::npos);
        const auto object = nlohmann::json::parse(line);
        EXPECT_EQ(object.at("company").get<std::string>(), company);
        EXPECT_EQ(object.at("first").get<std::string>(), names[2 * count]);
        EXPECT_EQ(object.at("name").get<std::string>(), names[2 * count + 1]);
        EXPECT_EQ(object.at("position").get<int>(), static_cast<int>(2 * count + 2));
        EXPECT_EQ(object.at("key").at("ID").get<std::string>(), std::to_string(2 * count + 2));
        ++count;
    }
    EXPECT_EQ(count, visiblePairs.size());
}

// Alias names are written as the configuration holds them, which need not
// be valid UTF-8: json stays valid, text and tsv show the bytes as escapes.
TEST_F(CheckRun, AliasNamesThatAreNotUtf8)
{
    writeEngineConfig("[alias Stari\xff\xC8 \x1b[2J\u202E]\nTYPE = STANDARD\nPATH = /x\n\n");
    const auto text = run({"--list-aliases"});
    EXPECT_EQ(text.out, "Stari\\xff\\xc8 \\x1b[2J\\u202e\tSTANDARD\tfolder /x\n");
    EXPECT_EQ(run({"--list-aliases", "--format", "tsv"}).out, text.out);
    const auto json = run({"--list-aliases", "--format", "json"});
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_EQ(json.out, "{\"name\":\"Stari\uFFFD\uFFFD \\u001b[2J\\u202e\",\"driver\":\"STANDARD\","
                        "\"target\":{\"type\":\"folder\",\"path\":\"/x\"}}\n");
    EXPECT_EQ(nlohmann::json::parse(json.out).at("name").get<std::string>(), "Stari\uFFFD\uFFFD \x1b[2J\u202E");
}

// Text from the configuration, a register or a server reaches a failure
// message on a terminal or in cron mail: its controls are shown, not obeyed.
TEST_F(CheckRun, FailureMessagesShowControlCharacters)
{
    const auto alfa = paradoxDatabase("alfa", {"Mlin", "mlin"});
    writeEngineConfig(paradoxAlias("Par", "/x\x1b[2J\u202E"));
    const auto own = run({"--alias", "Par", "--one-database"});
    EXPECT_THAT(own.err, HasSubstr("/x\\x1b[2J\\u202e"));
    EXPECT_THAT(own.err, Not(HasSubstr("\x1b")));
    EXPECT_EQ(own.exitStatus, 2);

    writeEngineConfig(paradoxAlias("Par", alfa));
    writeRegister({{"Alfa", "PATH=" + alfa.string() + "\r"}});
    const auto company = run({"--alias", "Par", "--keep-going"});
    EXPECT_THAT(company.err, HasSubstr("kontrola-check: company \"Alfa\": Alias Par: the directory " + alfa.string()
        + "\\r"));
    EXPECT_THAT(company.err, Not(HasSubstr("\r")));
    // Its one company failed, so nothing was checked.
    EXPECT_EQ(company.exitStatus, 2);
}

// With --keep-going a report that cannot be written ends the run at once
// with one message: it is no failure of the companies after it.
TEST_F(CheckRun, KeepGoingStopsAtAWriteFailure)
{
    const auto alfa = firebirdDatabase("alfa", {"Mlin", "MLIN"});
    const auto missing = dir() / "missing.fdb";
    writeEngineConfig(firebirdAlias("IBZorvak", alfa));
    writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()}, {"Beta", "SERVER NAME=" + missing.string()},
        {"Gama", "SERVER NAME=" + missing.string()}, {"Delta", "SERVER NAME=" + alfa.string()}});
    ChildSetup full;
    full.stdoutFile = "/dev/full";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--keep-going"}, {"--keep-going", "--format", "json"}, {"--keep-going", "--jobs", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto result = run(args, full);
        EXPECT_EQ(result.err, "kontrola-check: Cannot write the report: No space left on device; its last line may be cut short.\n");
        EXPECT_EQ(result.exitStatus, 2);
    }

    // A reader that went away, with SIGPIPE ignored (as under some service
    // managers): the same, with the pipe's reason.
    ChildSetup piped;
    piped.stdoutReaderGone = true;
    const auto result = run({"--keep-going"}, piped);
    EXPECT_EQ(result.err, "kontrola-check: Cannot write the report: Broken pipe; its last line may be cut short.\n");
    EXPECT_EQ(result.exitStatus, 2);
}

} // namespace
} // namespace kontrola::clitest
