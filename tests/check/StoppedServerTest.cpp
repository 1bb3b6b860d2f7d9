// A Firebird server that stops in the middle of a scan, with the reading in
// this thread and read ahead by a worker: the lines found before it are
// kept and the failure is the same. The test starts a server of its own
// (scripts/firebird-server.sh), since it stops it.
#include "CheckFixture.h"
#include "check/CheckRun.h"
#include "engine/Error.h"
#include "fbtestdb/SubjektDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace kontrola::checktest {
namespace {

using Lines = std::vector<std::string>;

// Stops the server at its n-th line.
class StoppingReport : public check::Report {
public:
    StoppingReport(std::size_t stopAt, std::string stopCommand) : stopAt_(stopAt), stopCommand_(std::move(stopCommand)) {}
    void clear() override { lines.clear(); }
    void add(const check::Repeat& repeat) override
    {
        lines.push_back(check::reportLine(repeat));
        if (lines.size() == stopAt_) {
            EXPECT_EQ(std::system(stopCommand_.c_str()), 0);
        }
    }
    Lines lines;

private:
    std::size_t stopAt_;
    std::string stopCommand_;
};

class StoppedServerTest : public CheckFixture {
protected:
    StoppedServerTest()
    {
        window.alias = "IBZorvak";
        window.databaseKind = engine::DatabaseKind::Interbase;
    }

    std::string script(const std::string& arguments) const
    {
        return "bash '" KONTROLA_FIREBIRD_SERVER_SCRIPT "' " + arguments + " >/dev/null 2>&1";
    }
    void startServer() { ASSERT_EQ(std::system(script("start '" + serverDir().string() + "' " + std::to_string(port) + " " + password).c_str()), 0); }
    std::string stopCommand() const { return script("stop '" + serverDir().string() + "'"); }
    // As a crash would: SIGKILL, so the connection breaks the same way every
    // time (a shutdown tells the client "connection shutdown" or not,
    // depending on when it asks).
    std::string killCommand() const
    {
        return "kill -KILL \"$(cat '" + (serverDir() / "server.pid").string() + "')\"";
    }
    std::filesystem::path serverDir() const { return temp / "server"; }

    ~StoppedServerTest() override
    {
        database.setConnected(false);
        std::system(stopCommand().c_str());
    }

    // Below Linux's ephemeral ports and away from the shared test server's range.
    const int port = 19000 + static_cast<int>(::getpid() % 1000);
    const std::string password = "stopped-server-pw";
};

TEST_F(StoppedServerTest, LinesBeforeTheFailureAreKeptWithTheSameError)
{
    const auto file = temp / "subjekt.fdb";
    fbtestdb::createSubjektDatabase(file, 150000, [](std::size_t i) {
        const std::size_t n = i % 2 ? i / 2 : i;
        return (i % 2 ? "MLIN " : "Mlin ") + std::to_string(n);
    });
    writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = 127.0.0.1/" + std::to_string(port) + ":"
        + file.string() + "\nUSER NAME = SYSDBA\n");

    startServer();
    RecordingReport whole;
    check::runCheck(components(), window, whole, password);
    ASSERT_GT(whole.lines.size(), 30000u);

    std::string singleThreadedError;
    for (const std::uint64_t readAheadAfter : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0},
             check::CheckOptions::defaultReadAheadAfter}) {
        database.setConnected(false);
        startServer();
        StoppingReport report(3000, killCommand());
        std::string error;
        try {
            check::runCheck(components(), window, report, password, {.readAheadAfter = readAheadAfter});
        } catch (const engine::Error& failure) {
            error = failure.what();
        }
        ASSERT_FALSE(error.empty()) << "no failure, read ahead after " << readAheadAfter;
        // Every line found before the failure, and none that was not found.
        EXPECT_GE(report.lines.size(), 3000u);
        EXPECT_LT(report.lines.size(), whole.lines.size());
        EXPECT_TRUE(std::equal(report.lines.begin(), report.lines.end(), whole.lines.begin()))
            << "read ahead after " << readAheadAfter;
        if (singleThreadedError.empty())
            singleThreadedError = error;
        EXPECT_EQ(error, singleThreadedError) << "read ahead after " << readAheadAfter;
    }
}

} // namespace
} // namespace kontrola::checktest
