#pragma once
#include "TempDir.h"

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kontrola::tdstest {

// One column of a responder table: "int", "varchar" (code page 1250),
// "nvarchar", their "(max)" forms, "char", "nchar", "text" or "ntext".
struct TdsColumn {
    std::string name;
    std::string type;
    int size = 0;
};

// A table the responder serves; values are texts (an INT's as digits), nullopt for NULL.
struct TdsTable {
    std::vector<TdsColumn> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::vector<std::string> key;
    std::optional<int> hangUpAfter; // close the socket after this many rows of a scan
    std::optional<int> stallAfter;  // go silent after this many rows of a scan
    std::optional<int> errorAfter;  // after this many rows of a scan, a server error ends it
};

// SUBJEKT (Sifra INT key, Naziv of `nazivType` 80) with these names, numbered from 1.
TdsTable subjekt(const std::string& nazivType, const std::vector<std::optional<std::string>>& names);

// A SQL Server Browser on UDP: instance names and their TCP ports (0: the
// responder's own), or silence.
struct TdsBrowser {
    std::map<std::string, int> instances;
    bool silent = false;
};

// The one Windows (NTLM) login the server accepts.
struct TdsWindowsLogin {
    std::string domain, user, password;
};

struct TdsFixture {
    std::string user = "sa";
    std::string password;
    std::string tdsVersion = "7.4"; // the highest the server speaks
    // Never answer at this request: "prelogin", "login", "isolation",
    // "lookup" (after the answers before it in its batch), "sp_pkeys",
    // "describe" or "scan".
    std::string stall;
    // "off" (no certificate), "on", "required" or "strict" (TDS 8).
    std::string encryption = "off";
    std::string certificateName = "localhost"; // the one name its certificate is for
    std::string collation = "CI";              // or "CS": names compared case-sensitively
    std::string defaultSchema = "dbo";
    std::optional<TdsBrowser> browser;
    std::optional<std::string> redirect; // "host,port": route the login there, then hang up
    std::optional<TdsWindowsLogin> windowsLogin;
    // Tables by name, "schema.name" for a schema other than dbo.
    std::map<std::string, std::map<std::string, TdsTable>> databases;
};

// The test responder (tds_responder.py) serving a fixture on 127.0.0.1, for
// the life of the object.
class TdsResponder {
public:
    explicit TdsResponder(const TdsFixture& fixture);
    ~TdsResponder();
    TdsResponder(const TdsResponder&) = delete;
    TdsResponder& operator=(const TdsResponder&) = delete;

    int port() const { return port_; }
    // SERVER NAME of an alias that reaches it.
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    // What it logged so far: each request it got and each error it sent.
    std::string log() const;
    // The UDP port of its SQL Server Browser (0 without one).
    int browserPort() const { return browserPort_; }
    // The file of its self-signed certificate, its own CA file.
    std::string caFile() const;

private:
    testing::TempDir folder_;
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
    int browserPort_ = 0;
    std::string certificateName_;
};

// A port on 127.0.0.1: listening, it accepts connections (the kernel does)
// and never sends a byte; not listening, it refuses them.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace kontrola::tdstest
