#pragma once
#include "TempDir.h"
#include "engine/Cursor.h"
#include "engine/Driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::fbtest {

// A temporary folder for database files and the engine configuration, and
// reading SUBJEKT through the engine's Database and Table components.
class FirebirdFixture : public ::testing::Test {
protected:
    FirebirdFixture();
    ~FirebirdFixture() override;

    // Writes an engine configuration with one alias "IBTEST" of TYPE INTRBASE,
    // USER NAME SYSDBA and the given SERVER NAME and lines, and uses it.
    void useAlias(const std::string& serverName, const std::string& extraLines = "");

    // The Naziv of every record of SUBJEKT, through a Database on alias IBTEST
    // with these parameter lines and a Table "tbSubj".
    std::vector<std::string> readNames(const std::vector<std::string>& params = {});

    // The message of the failure that connecting with these lines raises
    // (a test failure when it connects).
    std::string connectFailure(const std::vector<std::string>& params = {});

    // A driver-level connection to `serverName` with the password and character set.
    std::unique_ptr<engine::Connection> connect(const std::string& serverName, const std::string& password = "",
                                                const std::string& characterSet = "");

    // Host/port of the test server and its SYSDBA password, from the
    // environment the ctest fixture sets; the test fails without them.
    static std::string serverAddress();
    static std::string serverPassword();

    testing::TempDir temp;

private:
    std::optional<testing::ScopedEnv> config_;
};

// Tries writes inside the transaction a cursor of `connection` reads in and
// expects Firebird to refuse each; the table keeps its rows.
void expectWritesRefused(engine::Connection& connection);

// Every row of a cursor, each column as text.
std::vector<std::vector<std::string>> allRows(engine::Cursor& cursor);

} // namespace kontrola::fbtest
