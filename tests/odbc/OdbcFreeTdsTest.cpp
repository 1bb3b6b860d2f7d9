// FreeTDS, the default driver of MSSQL aliases, loads and reports its own
// failure when no server answers; FreeTDS's log shows where it really went.
#include "TempDir.h"

#include "engine/Error.h"
#include "engine/odbc/OdbcDriver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace kontrola::engine;

namespace {

// A port on 127.0.0.1 that refuses connections: bound but never listening,
// so no other process can take it while the test runs.
class ClosedPort {
public:
    ClosedPort()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot reserve a port on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(socket_); }
    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

ConnectRequest freeTdsRequest(const std::string& server, const std::string& database)
{
    ConnectRequest request;
    request.aliasName = "ZorvakSql";
    request.driverName = "MSSQL";
    request.params = {{"SERVER NAME", server}, {"DATABASE NAME", database}, {"USER NAME", "sa"}};
    request.password = "Skrito99";
    return request;
}

std::string connectError(const ConnectRequest& request)
{
    try {
        makeOdbcDriver()->connect(request);
    } catch (const Error& error) {
        return error.what();
    }
    return "(connected)";
}

TEST(OdbcFreeTds, ClosedPortGivesFreeTdsTextWithoutThePassword)
{
    ClosedPort closed;
    const std::string message = connectError(freeTdsRequest("127.0.0.1:" + std::to_string(closed.port()), "Zorvak"));
    EXPECT_NE(message.find("[FreeTDS]"), std::string::npos) << message;
    EXPECT_NE(message.find("Unable to connect"), std::string::npos) << message;
    EXPECT_EQ(message.find("Skrito99"), std::string::npos) << message;
}

TEST(OdbcFreeTds, ValueCannotRedirectTheConnection)
{
    // FreeTDS takes the last of repeated attributes; a DATABASE NAME that
    // tried to add its own Port must not change where FreeTDS connects.
    ClosedPort closed;
    ClosedPort other;
    kontrola::testing::TempDir folder;
    const auto log = folder / "tds.log";
    {
        kontrola::testing::ScopedEnv dump("TDSDUMP", log.string());
        const std::string message = connectError(freeTdsRequest("127.0.0.1:" + std::to_string(closed.port()),
            "Zorvak;Port=" + std::to_string(other.port())));
        EXPECT_NE(message.find("[FreeTDS]"), std::string::npos) << message;
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Connecting to 127.0.0.1 port " + std::to_string(closed.port()) + "\n"),
        std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("port " + std::to_string(other.port())), std::string::npos);
}

} // namespace
