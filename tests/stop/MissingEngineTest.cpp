// Without the embedded engine (Debian package firebird3.0-server-core), a
// check of a local database file says which package to install. The engine
// is taken away for the program alone: it runs in a mount namespace of its
// own where an empty folder covers the installed plugins folder.
#include "RunningProcess.h"
#include "StopData.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kontrola::stoptest {
namespace {

using ::testing::HasSubstr;

TEST(MissingEmbeddedEngine, LocalDatabaseNamesThePackageToInstall)
{
    testing::TempDir folder;
    const auto file = folder / "local.fdb";
    writeEngineConfig(folder.path(), firebirdAlias("IBLOCAL", file.string()));
    const auto empty = folder.makeDir("no-plugins");
    const std::string plugins = std::string(KONTROLA_FIREBIRD_ROOT) + "/plugins";
    const std::string script = "mount --bind '" + empty.string() + "' '" + plugins + "' && test ! -e '" + plugins
        + "/libEngine12.so' && exec '" + KONTROLA_CHECK_EXE + "' --alias IBLOCAL --one-database";
    RunningProcess program({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script},
                           programEnvironment(folder.path()));
    const auto result = program.finish();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("The alias IBLOCAL names the local database file \"" + file.string()
                                      + "\", which needs the embedded Firebird engine: install the package "
                                        "firebird3.0-server-core"));
}

} // namespace
} // namespace kontrola::stoptest
