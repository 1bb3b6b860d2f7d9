#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kontrola::engine {

// Bounds a connect to a server by its CONNECT TIMEOUT, login included.
//
// The client library's own timeout (isc_dpb_connect_timeout) ends at the
// server's first answer; a server that answers and then stalls in the login
// holds the connect for ever, and no call can be cancelled yet, for there is
// no attachment. So a thread of the guard's own waits out the timeout and
// then shuts down the sockets this process opened to the server's port since
// the guard began: the waiting call returns at once with a network error.
class FirebirdConnectGuard {
public:
    FirebirdConnectGuard(int serverPort, std::chrono::seconds timeout);
    ~FirebirdConnectGuard();
    FirebirdConnectGuard(const FirebirdConnectGuard&) = delete;
    FirebirdConnectGuard& operator=(const FirebirdConnectGuard&) = delete;

    // Whether the timeout ran out and the guard cut the connect short.
    bool fired() const;

    // The TCP port of a server named "host", "host/port" or "host:port"
    // (3050 when none is given or it is a service name).
    static int portOf(const std::string& server);

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace kontrola::engine
