// Connect and read timeouts: alias parameters CONNECT TIMEOUT and READ
// TIMEOUT, in seconds; a server that accepts and never answers fails after
// the connect timeout, naming the alias, the server and the timeout.
#include "FirebirdFixture.h"

#include "RunningProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kontrola::fbtest {
namespace {

using ::testing::HasSubstr;

class FirebirdTimeoutTest : public FirebirdFixture {};

TEST_F(FirebirdTimeoutTest, SilentServerFailsAfterTheConnectTimeout)
{
    stoptest::SilentListener listener;
    const std::string server = "127.0.0.1/" + std::to_string(listener.port());
    useAlias(server + ":/srv/zorvak.fdb", "CONNECT TIMEOUT = 1\n");
    EXPECT_EQ(connectFailure(),
              "The alias IBTEST got no answer from the server " + server + " within 1 s (CONNECT TIMEOUT)");
    EXPECT_TRUE(listener.waitForClient(std::chrono::milliseconds(0)));
}

TEST_F(FirebirdTimeoutTest, BadTimeoutValuesAreRefusedNamingTheParameter)
{
    for (const std::string line : {"CONNECT TIMEOUT = 0", "CONNECT TIMEOUT = -5", "READ TIMEOUT = 1.5",
                                   "READ TIMEOUT = soon", "CONNECT TIMEOUT = 99999999999", "READ TIMEOUT = 10 s"}) {
        SCOPED_TRACE(line);
        useAlias((temp / "none.fdb").string(), line + "\n");
        const std::string message = connectFailure();
        EXPECT_THAT(message, HasSubstr("The alias IBTEST has " + line.substr(0, line.find(" =")) + " = "));
        EXPECT_THAT(message, HasSubstr("whole number of seconds"));
    }
}

} // namespace
} // namespace kontrola::fbtest
