// FreeTDS, the default driver of MSSQL aliases, loads and reports its own
// failure when no server answers; ports of the test's own show where it went.
#include "engine/Error.h"
#include "engine/odbc/OdbcDriver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace kontrola::engine;

namespace {

// A TCP socket bound to a free port on 127.0.0.1, listening or not; its port.
int bindLoopback(bool listening, int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (listening && ::listen(fd, 4) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot reserve a port on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A port on 127.0.0.1 that refuses connections: bound but never listening,
// so no other process can take it while the test runs.
class ClosedPort {
public:
    ClosedPort() : socket_(bindLoopback(false, port_)) {}
    ~ClosedPort() { ::close(socket_); }
    int port() const { return port_; }

private:
    int port_ = 0;
    int socket_ = -1;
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

// A listening port on 127.0.0.1 that notes whether anyone connected and
// hangs up on them at once, so a client fails fast after reaching it.
class PortWatch {
public:
    PortWatch()
    {
        socket_ = bindLoopback(true, port_);
        thread_ = std::thread([this] { watch(); });
    }
    ~PortWatch()
    {
        stop();
        ::close(socket_);
    }
    int port() const { return port_; }
    // Stops watching; whether a connection came.
    bool called()
    {
        stop();
        return called_;
    }

private:
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    void watch()
    {
        while (!stopping_) {
            pollfd wait{socket_, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                const int client = ::accept(socket_, nullptr, nullptr);
                if (client >= 0) {
                    called_ = true;
                    ::close(client);
                }
            }
        }
    }

    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> called_ = false;
    std::thread thread_;
};

// The SQL Server Browser's answer for one instance on 127.0.0.1:1434 (UDP),
// naming the TCP port of that instance; it records the question it got.
class InstanceBrowser {
public:
    InstanceBrowser(const std::string& instance, int port)
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(1434);
        timeval wait{10, 0};
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1:1434 (UDP)");
        answer_ = "ServerName;LOCAL;InstanceName;" + instance + ";IsClustered;No;Version;15.0.2000.5;tcp;"
            + std::to_string(port) + ";;";
        thread_ = std::thread([this] { serve(); });
    }
    ~InstanceBrowser()
    {
        thread_.join();
        ::close(socket_);
    }
    std::string question()
    {
        thread_.join();
        thread_ = std::thread([] {});
        return question_;
    }

private:
    void serve()
    {
        char buffer[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got <= 0)
            return;
        question_.assign(buffer, static_cast<std::size_t>(got));
        std::string reply = {char(0x05), char(answer_.size() & 0xff), char(answer_.size() >> 8)};
        reply += answer_;
        ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }

    int socket_ = -1;
    std::string answer_;
    std::string question_;
    std::thread thread_;
};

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
    PortWatch named;
    PortWatch injected;
    const std::string message = connectError(freeTdsRequest("127.0.0.1:" + std::to_string(named.port()),
        "Zorvak;Port=" + std::to_string(injected.port())));
    EXPECT_NE(message.find("[FreeTDS]"), std::string::npos) << message;
    EXPECT_TRUE(named.called());
    EXPECT_FALSE(injected.called());
}

TEST(OdbcFreeTds, NamedInstanceIsAskedOfTheServersBrowser)
{
    PortWatch instancePort;
    InstanceBrowser browser("ZORVAK", instancePort.port());
    const std::string message = connectError(freeTdsRequest("127.0.0.1\\ZORVAK", "Zorvak"));
    EXPECT_NE(message.find("[FreeTDS]"), std::string::npos) << message;
    EXPECT_NE(browser.question().find("ZORVAK"), std::string::npos);
    EXPECT_TRUE(instancePort.called());
}

} // namespace
