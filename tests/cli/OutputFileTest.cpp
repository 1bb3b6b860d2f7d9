// -o FILE: the report replaces FILE only when the run did its job (status 0,
// 1 or 3); a failed run leaves last night's report as it was.
#include "CliFixture.h"
#include "TempDir.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kontrola::clitest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

std::string contents(const fs::path& file) { return kontrola::testing::readFile(file); }

unsigned modeOf(const fs::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class OutputFile : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        alfa_ = firebirdDatabase("alfa", {"Mlin", "MLIN"});
        clean_ = firebirdDatabase("clean", {"Mlin"});
        writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = " + alfa_.string() + "\n\n");
        fs::create_directories(reports());
        std::ofstream(report()) << "last night\n";
        ::chmod(report().c_str(), 0640);
    }
    fs::path reports() const { return dir() / "reports"; }
    fs::path report() const { return reports() / "repeats.tsv"; }
    // Whatever is in the reports' folder besides the report: no temporary file may stay.
    std::vector<std::string> leftOver() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(reports()))
            if (entry.path() != report())
                names.push_back(entry.path().filename().string());
        return names;
    }
    fs::path alfa_, clean_;
};

TEST_F(OutputFile, ReplacedOnlyWhenTheRunDidItsJob)
{
    const fs::path missing = dir() / "missing.fdb";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> companies;
        std::vector<std::string> args;
        int status;
        std::string report; // empty: last night's stays
        std::string errEnd;
    };
    const Case cases[] = {
        {"repeats", {{"Alfa", "SERVER NAME=" + alfa_.string()}}, {}, 1, "Pod: Alfa <---> Mlin <---> MLIN\n", ""},
        {"no repeats", {{"Clean", "SERVER NAME=" + clean_.string()}}, {}, 0, "", ""},
        {"a company failed, the run ended", {{"Alfa", "SERVER NAME=" + alfa_.string()},
            {"Gone", "SERVER NAME=" + missing.string()}}, {}, 2, "last night\n",
            "No such file or directory.\nkontrola-check: The previous report " + report().string()
                + " is left as it was.\n"},
        {"a company failed, the others checked", {{"Alfa", "SERVER NAME=" + alfa_.string()},
            {"Gone", "SERVER NAME=" + missing.string()}}, {"--keep-going"}, 3, "Pod: Alfa <---> Mlin <---> MLIN\n", ""},
        // Every company failed: no company's repeats are in it, so it is no report.
        {"every company failed", {{"Gone", "SERVER NAME=" + missing.string()},
            {"Gone too", "SERVER NAME=" + missing.string()}}, {"--keep-going"}, 2, "last night\n",
            "kontrola-check: No company could be checked: all 2 failed.\nkontrola-check: The previous report "
                + report().string() + " is left as it was.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(report(), std::ios::trunc) << "last night\n";
        writeRegister(c.companies);
        std::vector<std::string> args = {"-o", report().string(), "-f", "text"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run(args);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(contents(report()), c.status == 0 ? "" : c.report);
        EXPECT_THAT(result.err, ::testing::EndsWith(c.errEnd));
        EXPECT_EQ(modeOf(report()), 0640u);
        EXPECT_THAT(leftOver(), ::testing::IsEmpty());
    }
}

TEST_F(OutputFile, ANewFileAFolderALinkAndNoRegularFile)
{
    const fs::path fresh = reports() / "new.txt";
    const auto made = run({"--one-database", "--output=" + fresh.string()});
    EXPECT_EQ(made.exitStatus, 1);
    EXPECT_EQ(contents(fresh), "Mlin <---> MLIN\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);

    // A link to the report: the report is replaced, the link stays.
    const fs::path link = dir() / "latest";
    fs::create_symlink(report(), link);
    EXPECT_EQ(run({"--one-database", "-o", link.string()}).exitStatus, 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(report()), "Mlin <---> MLIN\n");

    // No regular file: written directly, never replaced.
    EXPECT_EQ(run({"--one-database", "-o", "/dev/null"}).exitStatus, 1);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    struct Bad {
        std::string file;
        std::string err;
    };
    const Bad bad[] = {
        {reports().string(), "kontrola-check: Cannot write the report to " + reports().string() + ": it is a folder.\n"},
        {(dir() / "no" / "r.txt").string(), "kontrola-check: Cannot write the report to " + (dir() / "no" / "r.txt").string()
            + ": no temporary file can be made in " + (dir() / "no").string() + " (No such file or directory)\n"},
    };
    // The alias's database is missing: the output's fault is found before any connection.
    writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = " + (dir() / "missing.fdb").string() + "\n\n");
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.file);
        const auto result = run({"--one-database", "-o", b.file});
        EXPECT_EQ(result.err, b.err);
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// In a folder everyone may write to (/tmp), a link another user put there is
// not followed: it would let that user choose which file the report
// replaces, for root any file of the machine. The kernel refuses such links
// itself only where fs.protected_symlinks is on.
TEST_F(OutputFile, ALinkOfAnotherUserInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a link to another user";
    const fs::path shared = dir() / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_directories(dir() / "private");
    const fs::path victim = dir() / "private" / "settings.ini";
    std::ofstream(victim) << "InterbasePassword=\"x\"\n";
    struct Case {
        const char* what;
        fs::path folder;
        uid_t owner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a shared folder", shared, 65534, false},
        {"one's own link in a shared folder", shared, ::geteuid(), true},
        {"another user's link in one's own folder", dir(), 65534, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(victim, std::ios::trunc) << "InterbasePassword=\"x\"\n";
        const fs::path link = c.folder / "report";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        const auto result = run({"--one-database", "-o", link.string()});
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.followed) {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(contents(victim), "Mlin <---> MLIN\n");
        } else {
            EXPECT_EQ(result.err, "kontrola-check: Cannot write the report to " + link.string() + ": the symbolic link "
                + link.string() + " belongs to another user, in a folder everyone may write to; it is not followed, "
                "so that user cannot choose which file the report replaces.\n");
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(contents(victim), "InterbasePassword=\"x\"\n");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir() / "private"), fs::directory_iterator()), 1)
            << "a temporary file stayed";
    }
}

// The report cannot be written to its end (here a file size limit, as a
// full disk would): the run fails and last night's report stays.
TEST_F(OutputFile, AReportThatCannotBeWrittenLeavesThePreviousOne)
{
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("Podjetje številka " + std::to_string(i));
        names.push_back("PODJETJE ŠTEVILKA " + std::to_string(i));
    }
    // Paradox: the embedded Firebird engine's own files would meet the limit first.
    const auto many = paradoxDatabase("many", names);
    writeEngineConfig("[alias IBZorvak]\nTYPE = STANDARD\nPATH = " + many.string() + "\nDEFAULT DRIVER = PARADOX\n\n");
    ChildSetup limited;
    // At most a few kilobytes per file, and the signal that limit sends ignored, so a write just fails.
    limited.args = {"/bin/sh", "-c", "ulimit -f 8; trap '' XFSZ; exec \"$0\" \"$@\"", KONTROLA_CHECK_EXE,
        "--one-database", "-o", report().string()};
    limited.environment = environment();
    const auto result = runChild(limited);
    EXPECT_EQ(result.err, "kontrola-check: Cannot write the report: File too large.\n"
        "kontrola-check: The previous report " + report().string() + " is left as it was.\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(contents(report()), "last night\n");
    EXPECT_THAT(leftOver(), ::testing::IsEmpty());
}

TEST_F(OutputFile, ListingsAndAClosedStandardOutput)
{
    ChildSetup closedOut;
    closedOut.closedDescriptors = {1};
    const auto listed = run({"--list-aliases", "-o", report().string()}, closedOut);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.exitStatus, 0);
    EXPECT_EQ(contents(report()), "IBZorvak\tINTRBASE\tfile " + alfa_.string() + "\n");

    writeRegister({{"Alfa", "SERVER NAME=" + alfa_.string()}});
    EXPECT_EQ(run({"--list-companies", "-f", "tsv", "-o", report().string()}).exitStatus, 0);
    EXPECT_THAT(contents(report()), ::testing::StartsWith("Alfa\tIBZorvak\tSERVER NAME="));
    EXPECT_THAT(leftOver(), ::testing::IsEmpty());
}

} // namespace
} // namespace kontrola::clitest
