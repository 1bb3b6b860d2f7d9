// kontrola-check ends at once on a signal while it reads through the
// Firebird server, where the client library's handlers would otherwise
// answer SIGINT with "connection shutdown".
#include "RunningProcess.h"
#include "StopData.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace kontrola::stoptest {
namespace {

using ::testing::StartsWith;

std::string requiredEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(StopOnServer, SignalDuringAScanThroughTheServer)
{
    const std::string server = requiredEnv("KONTROLA_TEST_FB_SERVER");
    const std::string password = requiredEnv("KONTROLA_TEST_FB_PASSWORD");
    ASSERT_FALSE(server.empty()) << "run through ctest, which starts the test server";
    testing::TempDir folder;
    const auto file = largeDatabase(folder.path(), "served");
    writeEngineConfig(folder.path(), firebirdAlias("IBSERVED", server + ":" + file.string()));
    const auto environment = programEnvironment(folder.path());
    {
        RunningProcess setPassword({KONTROLA_CHECK_EXE, "--set-interbase-password"}, environment);
        setPassword.input(password + "\n");
        ASSERT_EQ(setPassword.finish().exitStatus, 0);
    }
    const std::vector<std::string> args = {KONTROLA_CHECK_EXE, "--alias", "IBSERVED", "--one-database"};
    const std::string full = RunningProcess(args, environment).finish().out;
    ASSERT_FALSE(full.empty());

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        RunningProcess program(args, environment);
        ASSERT_TRUE(program.waitForOutput([](const std::string& out) { return !out.empty(); }))
            << program.finish().err;
        program.signal(signal);
        const auto result = program.finish(std::chrono::seconds(30), false);
        EXPECT_EQ(result.exitStatus, 128 + signal);
        EXPECT_EQ(result.err, "kontrola-check: interrupted\n");
        EXPECT_TRUE(wholeLines(result.out));
        EXPECT_THAT(full, StartsWith(result.out));
        EXPECT_LT(result.out.size(), full.size());
    }
}

} // namespace
} // namespace kontrola::stoptest
