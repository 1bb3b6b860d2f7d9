// kontrola-check ends at once on SIGINT, SIGTERM and SIGHUP at every stage of a run,
// also after the Firebird client library has put in its own handlers, with
// whole report lines, "interrupted" and the status 128 + the signal.
#include "RunningProcess.h"
#include "StopData.h"

#include "TempDir.h"
#include "fbtestdb/SubjektDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

namespace kontrola::stoptest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

class StopCommandLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new testing::TempDir;
        largeDatabase(folder_->path(), "large");
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    static fs::path folder() { return folder_->path(); }
    static fs::path large() { return folder() / "large.fdb"; }

    std::unique_ptr<RunningProcess> start(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {KONTROLA_CHECK_EXE};
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<RunningProcess>(all, programEnvironment(folder()));
    }

    // The report of a whole check of the large database, once.
    std::string fullReport()
    {
        static const std::string report = [this] {
            auto whole = start({"--alias", "IBLARGE", "--one-database"});
            const auto result = whole->finish();
            EXPECT_EQ(result.exitStatus, 1) << result.err;
            return result.out;
        }();
        return report;
    }

    SilentListener listener;

private:
    static testing::TempDir* folder_;
};

testing::TempDir* StopCommandLine::folder_ = nullptr;

struct Stage {
    const char* name;
    std::vector<std::string> args;
    int signal;
    // Waits until the program stands where the signal is to find it.
    std::function<bool(RunningProcess&, SilentListener&)> reach;
    bool scanned; // some report lines must be out by then
};

TEST_F(StopCommandLine, SignalEndsTheRunAtEveryStage)
{
    writeEngineConfig(folder(),
        firebirdAlias("IBLARGE", large().string())
        + firebirdAlias("IBSILENT", "127.0.0.1/" + std::to_string(listener.port()) + ":/srv/none.fdb",
                        "CONNECT TIMEOUT = 120"));
    const std::string full = fullReport();
    ASSERT_FALSE(full.empty()) << "the large database must have repeats";

    const auto started = [](RunningProcess& p, SilentListener&) {
        // The signal thread runs: the program has passed its first line.
        for (int i = 0; i < 6000 && p.threads() < 2 && !p.ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return p.threads() >= 2;
    };
    const auto connecting = [](RunningProcess&, SilentListener& l) { return l.waitForClient(); };
    const auto scanning = [](RunningProcess& p, SilentListener&) {
        return p.waitForOutput([](const std::string& out) { return !out.empty(); });
    };
    const std::vector<Stage> stages = {
        {"reading the password, before any connection", {"--set-interbase-password"}, SIGTERM, started, false},
        {"connecting to a server that never answers", {"--alias", "IBSILENT", "--one-database"}, SIGINT,
         connecting, false},
        {"scanning an embedded database", {"--alias", "IBLARGE", "--one-database"}, SIGINT, scanning, true},
        {"scanning, by SIGTERM", {"--alias", "IBLARGE", "--one-database", "--format", "text"}, SIGTERM, scanning,
         true},
        {"scanning, by SIGHUP (the session went away)", {"--alias", "IBLARGE", "--one-database"}, SIGHUP, scanning,
         true},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        auto program = start(stage.args);
        ASSERT_TRUE(stage.reach(*program, listener)) << program->finish().err;
        ASSERT_FALSE(program->ended()) << "it ended before the signal";
        program->signal(stage.signal);
        const auto result = program->finish(std::chrono::seconds(30), false);
        EXPECT_EQ(result.killedBy, 0);
        EXPECT_EQ(result.exitStatus, 128 + stage.signal);
        EXPECT_EQ(result.err, "kontrola-check: interrupted\n");
        EXPECT_TRUE(wholeLines(result.out));
        // What was written is kept, as the full report has it.
        EXPECT_THAT(full, StartsWith(result.out));
        if (stage.scanned) {
            EXPECT_FALSE(result.out.empty());
            EXPECT_LT(result.out.size(), full.size());
        }
    }
}

// A shell starts a background job with SIGINT ignored, and nohup starts one
// with SIGHUP ignored; each stays ignored (the job runs to its end), while
// SIGTERM still stops it.
TEST_F(StopCommandLine, InterruptIgnoredAtStartStaysIgnored)
{
    writeEngineConfig(folder(), firebirdAlias("IBLARGE", large().string()));
    const std::string full = fullReport();
    const std::pair<const char*, int> cases[] = {{"INT", SIGINT}, {"INT", SIGTERM}, {"HUP", SIGHUP}};
    for (const auto& [ignored, signal] : cases) {
        SCOPED_TRACE(std::string(ignored) + " ignored, signal " + std::to_string(signal));
        RunningProcess program({"/bin/sh", "-c", std::string("trap '' ") + ignored + "; exec '" + KONTROLA_CHECK_EXE
                                    + "' --alias IBLARGE --one-database"},
            programEnvironment(folder()));
        ASSERT_TRUE(program.waitForOutput([](const std::string& out) { return !out.empty(); }))
            << program.finish().err;
        ASSERT_FALSE(program.ended()) << "it ended before the signal";
        program.signal(signal);
        const auto result = program.finish(std::chrono::seconds(60), false);
        EXPECT_EQ(result.killedBy, 0);
        if (signal != SIGTERM) {
            EXPECT_EQ(result.exitStatus, 1) << result.err;
            EXPECT_EQ(result.out, full);
        } else {
            EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
            EXPECT_EQ(result.err, "kontrola-check: interrupted\n");
            EXPECT_THAT(full, StartsWith(result.out));
        }
    }
}

TEST_F(StopCommandLine, SignalAfterACheckKeepsItsWholeReport)
{
    // The first company is checked to its end; the second one's server
    // never answers, and there the signal comes.
    writeEngineConfig(folder(), firebirdAlias("IBZorvak", large().string()));
    fs::create_directories(folder() / "c");
    const std::string single = [&] {
        auto once = start({"--alias", "IBZorvak", "--one-database"});
        return once->finish().out;
    }();
    writeEngineConfig(folder(), firebirdAlias("IBZorvak", large().string(), "CONNECT TIMEOUT = 120"));
    writeRegisterFile(folder() / "c" / "Podjetje.DB",
                      {{"Alfa", "SERVER NAME=" + large().string()},
                       {"Beta", "SERVER NAME=127.0.0.1/" + std::to_string(listener.port()) + ":/srv/beta.fdb"}});
    auto program = start({"--all-companies"});
    ASSERT_TRUE(listener.waitForClient()) << program->finish().err;
    program->signal(SIGTERM);
    const auto result = program->finish(std::chrono::seconds(30), false);
    EXPECT_EQ(result.exitStatus, 143);
    EXPECT_EQ(result.err, "kontrola-check: interrupted\n");
    // Every line of the first company, each with its company.
    ASSERT_TRUE(wholeLines(result.out));
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
              std::count(single.begin(), single.end(), '\n'));
    EXPECT_THAT(result.out, StartsWith("Pod: Alfa <---> "));
}


// --check-config --connect: a company's finding is printed once it and
// every company before it are connected to, in register order, so a signal
// while a silent server holds a later one keeps the findings so far, and
// none out of order, with one job and with several.
TEST_F(StopCommandLine, SignalWhileConnectingKeepsTheFindingsSoFar)
{
    writeEngineConfig(folder(), firebirdAlias("IBZorvak", large().string(), "CONNECT TIMEOUT = 120"));
    fs::create_directories(folder() / "c");
    const fs::path registerFile = folder() / "c" / "Podjetje.DB";
    for (const char* jobs : {"1", "3"}) {
        SilentListener silent;
        writeRegisterFile(registerFile,
            {{"Alfa", "SERVER NAME=" + (folder() / "alfa-missing.fdb").string()},
                {"Beta", "SERVER NAME=127.0.0.1/" + std::to_string(silent.port()) + ":/srv/beta.fdb"},
                {"Gama", "SERVER NAME=" + (folder() / "gama-missing.fdb").string()}});
        auto program = start({"--alias", "IBZorvak", "--check-config", "--connect", "--jobs", jobs});
        ASSERT_TRUE(silent.waitForClient()) << program->finish().err;
        // Alfa's missing file fails at once; with three jobs, Gama's too.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        program->signal(SIGINT);
        const auto result = program->finish(std::chrono::seconds(30), false);
        EXPECT_EQ(result.exitStatus, 130) << jobs << " jobs";
        EXPECT_EQ(result.err, "kontrola-check: interrupted\n") << jobs << " jobs";
        EXPECT_THAT(result.out, StartsWith(registerFile.string() + ": record 1 (company \"Alfa\"): cannot connect to "
            "file " + (folder() / "alfa-missing.fdb").string())) << jobs << " jobs";
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << jobs << " jobs: " << result.out;
    }
}

// The reader of the report has stopped (a pager left waiting, a stalled
// ssh): the pipe is full and lines wait in the program's buffer while it
// waits on a silent server. A signal still ends the run in a few seconds,
// saying the report may end with part of a line.
TEST_F(StopCommandLine, SignalEndsTheRunWhileTheReaderOfTheReportHasStopped)
{
    // 2000 lines of about 48 bytes: the first 64 KiB fill the pipe, the rest
    // waits in the program's buffer (64 KiB), which never fills.
    const auto alfa = folder() / "alfa.fdb";
    if (!fs::exists(alfa))
        fbtestdb::createSubjektDatabase(alfa, 4000, [](std::size_t i) {
            return (i % 2 ? "PODJETJE " : "Podjetje ") + std::to_string(i / 2);
        });
    writeEngineConfig(folder(), firebirdAlias("IBZorvak", alfa.string(), "CONNECT TIMEOUT = 120"));
    fs::create_directories(folder() / "c");
    writeRegisterFile(folder() / "c" / "Podjetje.DB",
                      {{"Alfa", "SERVER NAME=" + alfa.string()},
                       {"Beta", "SERVER NAME=127.0.0.1/" + std::to_string(listener.port()) + ":/srv/beta.fdb"}});
    const std::vector<std::string> args = {KONTROLA_CHECK_EXE, "--all-companies"};
    RunningProcess program(args, programEnvironment(folder()), false);
    ASSERT_TRUE(listener.waitForClient()) << program.finish().err;
    program.signal(SIGTERM);
    const auto result = program.finish(std::chrono::seconds(30), false);
    EXPECT_EQ(result.killedBy, 0);
    EXPECT_EQ(result.exitStatus, 143);
    EXPECT_LT(result.took, std::chrono::seconds(10));
    EXPECT_EQ(result.err, "kontrola-check: interrupted before the report was written to its end; its last line may "
                          "be cut short\n");
    EXPECT_GE(result.out.size(), 65536u);
    EXPECT_THAT(result.out, StartsWith("Pod: Alfa <---> Podjetje 0 <---> PODJETJE 0\n"));
}

} // namespace
} // namespace kontrola::stoptest
