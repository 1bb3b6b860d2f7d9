// Reading through a real Firebird server: the ctest fixture's, and one of the
// test's own that it stops.
#include "FirebirdFixture.h"
#include "RunningProcess.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Table.h"
#include "fbtestdb/SubjektDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace kontrola::fbtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Names = std::vector<std::string>;

// Databases are created directly as files and then read through a server, under names of the form
// server:path. Most tests use the server at serverAddress(); the one that needs a stopped server
// starts its own, so the shared one keeps running. The two timeout tests put a StallingRelay
// between the client and the shared server, with the alias naming the relay's port. Failures are
// judged by the text of the message, and several tests also check that the password is not in it.
const char kRefusal[] =
    "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.";

class FirebirdServerTest : public FirebirdFixture {
protected:
    std::string onServer(const std::filesystem::path& file, const std::string& server = serverAddress())
    {
        return server + ":" + file.string();
    }
};

TEST_F(FirebirdServerTest, RightPasswordReadsNamesOfEachCharacterSet)
{
    const Names names = {"Čebelarstvo Šuštar s.p.", "ŽAGA d.o.o.", "žličnik"};
    for (const std::string charset : {"UTF8", "WIN1250", "NONE"}) {
        SCOPED_TRACE(charset);
        const auto file = temp / (charset + ".fdb");
        fbtestdb::createSubjektDatabase(file, names, {.characterSet = charset});
        // A NONE database doesn't say how its bytes are encoded, so the alias has to; the other
        // two are read without a character set line.
        useAlias(onServer(file), charset == "NONE" ? "CHARACTER SET = WIN1250\n" : "");
        EXPECT_EQ(readNames({"PASSWORD=" + serverPassword()}), names);
    }
}

TEST_F(FirebirdServerTest, WrongPasswordGetsTheServersRefusal)
{
    const auto file = temp / "s.fdb";
    fbtestdb::createSubjektDatabase(file, {"Mlin"});
    useAlias(onServer(file));
    // A wrong password and none at all must end in the same text. The second, empty list leaves
    // the PASSWORD line out altogether.
    for (const std::vector<std::string>& params : {std::vector<std::string>{"PASSWORD=Wrong-Secret-42"},
                                                   std::vector<std::string>{}}) {
        const std::string message = connectFailure(params);
        EXPECT_EQ(message, "The alias IBTEST could not connect to \"" + onServer(file) + "\":\n" + kRefusal);
        EXPECT_THAT(message, Not(HasSubstr("Wrong-Secret-42")));
    }
}

TEST_F(FirebirdServerTest, UnknownFileGetsTheServersText)
{
    const auto missing = temp / "missing.fdb";
    useAlias(onServer(missing));
    // The right password is given so that the failure is about the file and not the login.
    const std::string message = connectFailure({"PASSWORD=" + serverPassword()});
    EXPECT_THAT(message, HasSubstr("I/O error during \"open\" operation for file \"" + missing.string() + "\""));
    EXPECT_THAT(message, Not(HasSubstr(serverPassword())));
}

TEST_F(FirebirdServerTest, ServerNameLineReadsTheOtherDatabase)
{
    fbtestdb::createSubjektDatabase(temp / "a.fdb", {"Prva d.o.o."});
    fbtestdb::createSubjektDatabase(temp / "b.fdb", {"Druga d.o.o."});
    useAlias(onServer(temp / "a.fdb"));
    const std::string password = "PASSWORD=" + serverPassword();
    EXPECT_EQ(readNames({password}), Names{"Prva d.o.o."});
    // Lines passed to readNames hold for that read: the alias still names a.fdb, and SERVER NAME
    // replaces its whole server and path.
    EXPECT_EQ(readNames({"SERVER NAME=" + onServer(temp / "b.fdb"), password}), Names{"Druga d.o.o."});
}

TEST_F(FirebirdServerTest, ReadTransactionRefusesWrites)
{
    const auto file = temp / "w.fdb";
    fbtestdb::createSubjektDatabase(file, {"Mlin", "Žaga"});
    auto connection = connect(onServer(file), serverPassword());
    expectWritesRefused(*connection);
}

// A port on 127.0.0.1 that nothing listens on just now.
int freePort()
{
    // sin_port stays zero, which makes bind pick a free port, and getsockname then tells which
    // one. The socket is closed before returning because the server started later has to bind that
    // port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot find a free port");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The arguments go through the shell as they are, so callers put single quotes around paths.
// ASSERT_EQ needs a void function and leaves only this one: after a failed command the calling
// test goes on.
void runScript(const std::string& arguments)
{
    const std::string command = std::string("bash '") + KONTROLA_FB_SERVER_SCRIPT + "' " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(FirebirdServerTest, StoppedServerGivesTheNetworkError)
{
    const auto file = temp / "s.fdb";
    fbtestdb::createSubjektDatabase(file, {"Mlin"});
    const std::string port = std::to_string(freePort());
    const std::string folder = (temp / "server").string();
    const std::string server = "127.0.0.1/" + port;
    runScript("start '" + folder + "' " + port + " own-pw");
    useAlias(onServer(file, server));
    // This read shows that the alias and password work, so the failure after the stop can be put
    // down to the stop alone.
    const Names whileRunning = readNames({"PASSWORD=own-pw"});
    runScript("stop '" + folder + "'");
    EXPECT_EQ(whileRunning, Names{"Mlin"});
    const std::string message = connectFailure({"PASSWORD=own-pw"});
    EXPECT_THAT(message, HasSubstr("Unable to complete network request to host \"127.0.0.1\""));
    EXPECT_THAT(message, HasSubstr("Failed to establish a connection"));
    EXPECT_THAT(message, Not(HasSubstr("own-pw")));
}

} // namespace
} // namespace kontrola::fbtest

namespace kontrola::fbtest {
namespace {

TEST_F(FirebirdServerTest, ServerThatStallsInTheLoginFailsAfterTheConnectTimeout)
{
    const auto file = temp / "s.fdb";
    fbtestdb::createSubjektDatabase(file, {"Mlin"});
    const std::string address = serverAddress();
    stoptest::StallingRelay relay(std::stoi(address.substr(address.find('/') + 1)));
    // Set before anything connects, because the stall has to fall within the login.
    relay.stallAfterFirstAnswer();
    const std::string server = "127.0.0.1/" + std::to_string(relay.port());
    useAlias(server + ":" + file.string(), "CONNECT TIMEOUT = 1\n");
    // The server named in the message is the one in the alias, here the relay's address, without
    // the file path.
    EXPECT_EQ(connectFailure({"PASSWORD=" + serverPassword()}),
              "The alias IBTEST got no answer from the server " + server + " within 1 s (CONNECT TIMEOUT)");
}

TEST_F(FirebirdServerTest, ServerThatStopsAnsweringFailsAfterTheReadTimeout)
{
    const auto file = temp / "many.fdb";
    // The rows must outnumber what the client and the sockets can already hold when the relay
    // stalls; with just a few, the loop below would finish from buffered data and no timeout would
    // come.
    fbtestdb::createSubjektDatabase(file, 20000, [](std::size_t i) { return "Podjetje " + std::to_string(i); });
    const std::string address = serverAddress();
    stoptest::StallingRelay relay(std::stoi(address.substr(address.find('/') + 1)));
    const std::string server = "127.0.0.1/" + std::to_string(relay.port());
    useAlias(server + ":" + file.string(), "READ TIMEOUT = 1\n");

    // Database and Table are used directly because the stall must come between opening the table
    // and reading its last row, which readNames leaves no room for.
    engine::Database database;
    database.setAliasName("IBTEST");
    database.params() = {"PASSWORD=" + serverPassword()};
    database.setConnected(true);
    engine::Table table("tbSubj");
    table.setDatabase(&database);
    table.setTableName("SUBJEKT");
    table.setColumnsRead({"Naziv"});
    table.open();
    ASSERT_FALSE(table.eof());
    // Stalling only now lets the connection and the first row through, so what runs out is the
    // read timeout and not the connect timeout.
    relay.stall();
    std::size_t read = 0;
    try {
        // Rows that arrived before the stall may still be delivered, so the error can come after
        // any number of steps; read counts them for the check at the end.
        for (; !table.eof(); table.next())
            ++read;
        ADD_FAILURE() << "all " << read << " rows came through a stalled server";
    } catch (const engine::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The alias IBTEST got no data from the server " + server + " for 1 s (READ TIMEOUT)");
    }
    EXPECT_LT(read, 20000u);
}

} // namespace
} // namespace kontrola::fbtest
