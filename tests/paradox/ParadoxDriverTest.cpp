// The STANDARD driver: an alias's PATH is a directory of tables, a table
// name is the file NAME.DB in it.
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Table.h"
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"

#include "CursorRows.h"
#include "SampleTables.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace kontrola;
using namespace kontrola::testing;
using paradoxwriter::ParadoxWriter;

namespace {

// Writes the small table the tests in this file share. Two names differ only in case, and the
// third is null and reads back as empty text. Several tests expect exactly these three rows, so a
// record added here changes their results.
void writeSubjekt(const std::filesystem::path& file)
{
    ParadoxWriter w({.codePage = 1250});
    w.addField("Naziv", 'A', 60);
    w.addField("Sifra", 'I');
    w.addRecord({"Kovač d.o.o.", "1"});
    w.addRecord({"KOVAČ D.O.O.", "2"});
    w.addRecord({std::nullopt, "3"});
    w.write(file);
}

// Builds a connect request whose alias name, ZORVAK, is spelled out in the error texts expected
// further down. Without a drive map, a path with a drive letter has nothing to resolve against.
engine::ConnectRequest request(const std::string& path, engine::DriveMap drives = {})
{
    engine::ConnectRequest r;
    r.aliasName = "ZORVAK";
    r.driverName = "STANDARD";
    r.params = {{"PATH", path}, {"DEFAULT DRIVER", "PARADOX"}};
    r.drives = std::move(drives);
    return r;
}

// Returns the message of the engine error that connect throws, or an empty string when it
// succeeds, so a comparison with an expected message also fails if no error came. Other exception
// types pass through to the test framework.
std::string connectError(const engine::ConnectRequest& r)
{
    try {
        engine::makeParadoxDriver()->connect(r);
        return {};
    } catch (const engine::Error& e) {
        return e.what();
    }
}

TEST(ParadoxDriver, OpensTableByNameThroughADrivePathIgnoringCase)
{
    TempDir dir;
    // The directory is made as Zorvak/Data but asked for as X:\ZORVAK\data, so neither part of the
    // path matches the spelling on disk, and the table names below vary in case as well.
    dir.makeDir("Zorvak/Data");
    writeSubjekt(dir / "Zorvak/Data/SUBJEKT.DB");
    auto connection = engine::makeParadoxDriver()->connect(request("X:\\ZORVAK\\data", {{'X', dir.path()}}));
    for (const char* name : {"SUBJEKT", "subjekt", "Subjekt.db"}) {
        SCOPED_TRACE(name);
        // The request passes only Naziv, yet the rows are expected to hold both columns.
        auto cursor = connection->openTable({name, {"Naziv"}});
        EXPECT_EQ(readRows(*cursor), (Rows{{"Kovač d.o.o.", "1"}, {"KOVAČ D.O.O.", "2"}, {"", "3"}}));
    }
}

TEST(ParadoxDriver, EmptyPathIsTheWorkingDirectory)
{
    TempDir dir;
    writeSubjekt(dir / "SUBJEKT.DB");
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT, which would leave the function early. EXPECT_NO_THROW catches a failing connect, so
    // the restoring line runs in that case too.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::unique_ptr<engine::Connection> connection;
    EXPECT_NO_THROW(connection = engine::makeParadoxDriver()->connect(request("")));
    std::filesystem::current_path(previous);
    ASSERT_TRUE(connection);
    // The table is opened after the working directory has changed back, so this works only if the
    // connection still refers to the directory it found at connect time.
    EXPECT_EQ(readRows(*connection->openTable({"SUBJEKT", {}})).size(), 3u);
}

TEST(ParadoxDriver, BadPathsFailAtConnectNamingAliasAndPath)
{
    TempDir dir;
    writeSubjekt(dir / "SUBJEKT.DB");
    struct Case {
        engine::ConnectRequest request;
        std::string path;
        std::string fault;
    };
    // The cases are a local path that is absent, a drive letter missing from a map that holds only
    // X, and a path that leads to a file. The first two share the same fault text.
    const std::vector<Case> cases = {
        {request((dir / "missing").string()), (dir / "missing").string(), "does not exist"},
        {request("Q:\\DATA", {{'X', dir.path()}}), "Q:\\DATA", "does not exist"},
        {request((dir / "SUBJEKT.DB").string()), (dir / "SUBJEKT.DB").string(), "is not a directory"},
    };
    for (const Case& c : cases) {
        const std::string error = connectError(c.request);
        EXPECT_NE(error.find("ZORVAK"), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// Every failure to reach the alias's directory names the alias and the
// directory tried, as written and as found locally, and says what is wrong.
TEST(ParadoxDriver, ConnectFailuresNameAliasDirectoryAndReason)
{
    TempDir dir;
    writeSubjekt(dir / "SUBJEKT.DB");
    dir.makeDir("sub");
    // The link points to itself, so following it never reaches a directory and the system reports
    // too many levels of links. Creating it works because a link's target need not exist.
    std::filesystem::create_symlink(dir / "loop", dir / "loop");
    const std::string d = dir.path().string();
    // F is mapped to a regular file, so a path on it fails at the drive itself, while
    // X:\SUBJEKT.DB\DATA fails at a file further down the path.
    const engine::DriveMap drives{{'X', dir.path()}, {'F', dir / "SUBJEKT.DB"}};
    struct Case {
        std::string path;
        std::string error;
    };
    // The local path stands in parentheses when a mapped drive was resolved. For X:\MISSING no
    // entry matches, so the local form keeps the capitals as written; for X:\subjekt.db an entry
    // does match, and the local form shows its spelling on disk, SUBJEKT.DB.
    const Case cases[] = {
        {d + "/missing", "Alias ZORVAK: the directory " + d + "/missing does not exist"},
        {"X:\\MISSING", "Alias ZORVAK: the directory X:\\MISSING (" + d + "/MISSING) does not exist"},
        {"Q:\\DATA", "Alias ZORVAK: the directory Q:\\DATA does not exist: the drive Q: is not mapped in [drives]"},
        {"X:\\subjekt.db", "Alias ZORVAK: the directory X:\\subjekt.db (" + d
            + "/SUBJEKT.DB) is not a directory (it is a regular file)"},
        {d + "/loop", "Alias ZORVAK: the directory " + d
            + "/loop is a symbolic link that loops (Too many levels of symbolic links)"},
        {"X:\\SUBJEKT.DB\\DATA", "Alias ZORVAK: Cannot use the path X:\\SUBJEKT.DB\\DATA: " + d
            + "/SUBJEKT.DB is a regular file, not a directory"},
        {"F:\\DATA", "Alias ZORVAK: Cannot use the path F:\\DATA: the drive F: is mapped to " + d
            + "/SUBJEKT.DB, which is a regular file, not a directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connectError(request(c.path, drives)), c.error);

    // This connect succeeds because SUB matches the directory sub. SUBJEKT.DB lies one level
    // above, so the error also shows that the lookup does not go on to the parent directory.
    auto connection = engine::makeParadoxDriver()->connect(request("X:\\SUB", drives));
    try {
        connection->openTable({"SUBJEKT", {}});
        ADD_FAILURE() << "no error";
    } catch (const engine::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Alias ZORVAK: table SUBJEKT does not exist in the directory " + d
            + "/sub (no file SUBJEKT.DB)");
    }
}

TEST(ParadoxDriver, MissingTableNamesTableAndDirectory)
{
    TempDir dir;
    // The directory exists but is empty, so connect passes and the error has to come from
    // openTable.
    auto connection = engine::makeParadoxDriver()->connect(request(dir.path().string()));
    try {
        connection->openTable({"SUBJEKT", {}});
        FAIL() << "no error";
    } catch (const engine::Error& e) {
        const std::string error = e.what();
        EXPECT_NE(error.find("SUBJEKT"), std::string::npos) << error;
        EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;
    }
}

// The alias's CODE PAGE wins; else the engine's default decides for tables
// whose header names none; a CODE PAGE that is no number fails.
TEST(ParadoxDriver, CodePageFromAliasOrEngineDefault)
{
    const std::string cyrillic = "АП-Т УЗТ-ПЕРЕНОСНОЙ";
    struct Case {
        std::string aliasCodePage;
        int engineDefault;
        bool cyrillicExpected;
    };
    // The third case sets 1250 on the alias against an engine default of 866 and expects no
    // Cyrillic, which proves that the alias wins. The last has no engine default either, and the
    // text must not come out as Cyrillic.
    for (const Case& c : {Case{"866", 0, true}, Case{"", 866, true}, Case{"1250", 866, false}, Case{"", 0, false}}) {
        SCOPED_TRACE(c.aliasCodePage + "/" + std::to_string(c.engineDefault));
        engine::ConnectRequest r = request(samplesDir().string());
        r.params.push_back({"CODE PAGE", c.aliasCodePage});
        r.defaultCodePage = c.engineDefault;
        auto cursor = engine::makeParadoxDriver()->connect(r)->openTable({"celebithil+Rparadox__of", {}});
        // Two booleans are compared: whether the text is the Cyrillic one, and whether it should
        // be. What the wrong code page produces instead is not checked here.
        EXPECT_EQ(std::string(cursor->text(3)) == cyrillic, c.cyrillicExpected) << cursor->text(3);
    }
    engine::ConnectRequest bad = request(samplesDir().string());
    bad.params.push_back({"CODE PAGE", "cyrillic"});
    // The error is expected from connect, before any table is opened, and must quote the value as
    // it was given.
    EXPECT_NE(connectError(bad).find("CODE PAGE \"cyrillic\""), std::string::npos) << connectError(bad);
}

// End to end through the engine's components: alias, drive map, parameter
// line, the table component's field lookup by name; and the company register
// opened by its path with its declared fields.
TEST(ParadoxDriver, ThroughDatabaseAndTableComponents)
{
    TempDir dir;
    dir.makeDir("firma1");
    writeSubjekt(dir / "firma1/SUBJEKT.DB");
    ParadoxWriter reg;
    reg.addField("Podjetje", 'A', 30);
    reg.addField("DataBase", 'A', 255);
    reg.addRecord({"Firma 1", "X:\\FIRMA1"});
    reg.write(dir / "Podjetje.DB");
    // The alias's own PATH leads to X:\NOWHERE, which is never created, so connecting can succeed
    // only if the parameter added to the database component replaces it. The drive map still comes
    // from this file.
    const auto ini = dir.write("engine.ini", "[drives]\nX = " + dir.path().string()
                                                 + "\n[alias ZORVAK]\nTYPE = STANDARD\nPATH = X:\\NOWHERE\n");
    // The variable has to be set before a component reads the engine configuration, so it precedes
    // both tables and the database.
    ScopedEnv env("KONTROLA_ENGINE_CONFIG", ini.string());

    engine::Table podjetje("tbPodjetje");
    // This table gets no database component; its name is a full path to the file.
    podjetje.setTableName((dir / "Podjetje.DB").string());
    podjetje.addStringField("Podjetje", 30);
    podjetje.addStringField("DataBase", 255);
    podjetje.open();
    ASSERT_FALSE(podjetje.eof());
    const std::string path(podjetje.fieldText("DataBase"));
    EXPECT_EQ(path, "X:\\FIRMA1");

    engine::Database database;
    // The alias is given in lower case although the configuration declares it in capitals. The
    // PATH line must be added before setConnected(true), which does the connecting.
    database.setAliasName("zorvak");
    database.params().push_back("PATH=" + path);
    database.setConnected(true);
    engine::Table subjekt("tbSubj");
    subjekt.setDatabase(&database);
    subjekt.setTableName("SUBJEKT");
    subjekt.open();
    std::vector<std::string> names;
    // The field was created as Naziv and is looked up as naziv, so the lookup must ignore case.
    // The null name of the third record arrives as an empty string.
    for (; !subjekt.eof(); subjekt.next())
        names.emplace_back(subjekt.fieldText("naziv"));
    EXPECT_EQ(names, (std::vector<std::string>{"Kovač d.o.o.", "KOVAČ D.O.O.", ""}));
}

} // namespace
