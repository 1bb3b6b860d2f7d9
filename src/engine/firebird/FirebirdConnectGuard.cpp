#include "engine/firebird/FirebirdConnectGuard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <set>
#include <string>

namespace kontrola::engine {
namespace {

// The sockets this process has open: the inode numbers of /proc/self/fd.
std::set<std::string> openSockets()
{
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.rfind("socket:", 0) == 0)
            sockets.insert(target);
    }
    return sockets;
}

int peerPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

// Shuts down the sockets to `port` that were not open before.
void shutDownNewSockets(const std::set<std::string>& before, int port)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind("socket:", 0) != 0 || before.count(target))
            continue;
        int fd = -1;
        const std::string name = entry.path().filename().string();
        std::from_chars(name.data(), name.data() + name.size(), fd);
        if (fd >= 0 && peerPort(fd) == port)
            ::shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

int FirebirdConnectGuard::portOf(const std::string& server)
{
    // host/port as in host/port:path; host:port as in inet://host:port/path.
    auto slash = server.find('/');
    if (slash == std::string::npos)
        slash = server.rfind(':');
    if (slash == std::string::npos)
        return 3050;
    int port = 0;
    const char* begin = server.data() + slash + 1;
    const char* end = server.data() + server.size();
    const auto [stop, failure] = std::from_chars(begin, end, port);
    return failure == std::errc() && stop == end ? port : 3050;
}

FirebirdConnectGuard::FirebirdConnectGuard(int serverPort, std::chrono::seconds timeout)
{
    thread_ = std::thread([this, before = openSockets(), serverPort, timeout] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, timeout, [this] { return finished_; }))
            return;
        fired_ = true;
        shutDownNewSockets(before, serverPort);
    });
}

FirebirdConnectGuard::~FirebirdConnectGuard()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_one();
    thread_.join();
}

bool FirebirdConnectGuard::fired() const
{
    std::lock_guard lock(mutex_);
    return fired_;
}

} // namespace kontrola::engine
