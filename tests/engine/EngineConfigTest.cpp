#include "engine/EngineConfig.h"
#include "engine/Error.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace kontrola;
using kontrola::testing::ScopedEnv;
using kontrola::testing::TempDir;

namespace {

std::string loadError(const std::filesystem::path& file)
{
    try {
        engine::EngineConfig::loadFrom(file);
    } catch (const engine::Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(EngineConfig, ReadsAliasesDrivesAndDefaultsInFileOrder)
{
    TempDir dir;
    const auto file = dir.write("engine.ini",
        "; the engine's aliases\n"
        "[drives]\nc = /srv/zorvak/c\nD = /mnt/data\n"
        "[engine]\nCODE PAGE = 852\n"
        "[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = localhost:/db/zorvak.fdb\nUSER NAME = SYSDBA\n"
        "[alias Paradox Data]\nTYPE = STANDARD\nPATH = C:\\ZORVAK;OLD\nDEFAULT DRIVER = PARADOX\n"
        "[alias Empty]\nTYPE = MSSQL\n");
    const auto config = engine::EngineConfig::loadFrom(file);

    ASSERT_EQ(config.aliases().size(), 3u);
    EXPECT_EQ(config.aliases()[0].name, "IBZorvak");
    EXPECT_EQ(config.aliases()[1].name, "Paradox Data");
    EXPECT_EQ(config.aliases()[2].name, "Empty");
    EXPECT_EQ(config.aliases()[0].driverName, "INTRBASE");
    const auto& params = config.aliases()[1].params;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "PATH");
    EXPECT_EQ(params[0].value, "C:\\ZORVAK;OLD") << "a ';' inside a value is no comment";
    EXPECT_EQ(params[1].name, "DEFAULT DRIVER");
    EXPECT_TRUE(config.aliases()[2].params.empty());
    EXPECT_EQ(config.drives().at('C'), "/srv/zorvak/c");
    EXPECT_EQ(config.drives().at('D'), "/mnt/data");
    EXPECT_EQ(config.defaultCodePage(), 852);
    ASSERT_NE(config.findAlias("ibzorvak"), nullptr);
    EXPECT_EQ(config.findAlias("ibzorvak")->name, "IBZorvak");
    EXPECT_EQ(config.findAlias("IBZorvak2"), nullptr);
}

TEST(EngineConfig, KeepsLongValuesWhole)
{
    TempDir dir;
    const std::string longPath = "C:\\" + std::string(300, 'x');
    const auto file = dir.write("engine.ini", "[alias A]\nTYPE = STANDARD\nPATH = " + longPath + "\n");
    EXPECT_EQ(engine::EngineConfig::loadFrom(file).aliases()[0].params[0].value, longPath);
}

TEST(EngineConfig, EveryFaultStopsTheEngineWithCodeFileAndReason)
{
    const std::string head = "An error occurred while attempting to initialize the Borland Database Engine (error $";
    struct Case {
        const char* text;
        const char* code;
        const char* reason;
    };
    const Case cases[] = {
        {"[alias A]\nTYPE = STANDARD\nthis line has no equals sign\n", "2103", "line 3: syntax error"},
        {"PATH = /x\n[alias A]\nTYPE = STANDARD\n", "2104", "line 1: the parameter PATH stands outside a section"},
        {"[alias A]\nTYPE = STANDARD\n[alias a]\nTYPE = MSSQL\n", "2104", "line 3: the alias a is defined twice"},
        {"[alias ABCDEFGHIJKLMNOPQRSTUVWXYZ012345]\nTYPE = STANDARD\n", "2104", "longer than 31 characters"},
        {"[alias A]\nPATH = /x\n", "2104", "alias A has no TYPE"},
        {"[aliases]\nX = 1\n", "2104", "unknown section [aliases]"},
        {"[drives]\nCD = /x\n", "2104", "a drive is one letter"},
        {"[engine]\nCODE PAGE = latin\n", "2104", "CODE PAGE must be a code page number"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.write("engine.ini", c.text);
        const std::string message = loadError(file);
        EXPECT_EQ(message.rfind(head + c.code + ")\n" + file.string() + ": ", 0), 0u) << c.text << "\n" << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.text << "\n" << message;
    }
}

TEST(EngineConfig, MissingFileAndDirectoryAreReported)
{
    TempDir dir;
    EXPECT_NE(loadError(dir / "absent.ini").find("(error $2101)\n" + (dir / "absent.ini").string()), std::string::npos);
    EXPECT_NE(loadError(dir.path()).find("(error $2102)"), std::string::npos);
}

TEST(EngineConfig, LocatesExplicitThenUserThenSystemFile)
{
    TempDir dir;
    ScopedEnv home("HOME", (dir / "home").string());
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    {
        ScopedEnv explicitFile("KONTROLA_ENGINE_CONFIG", (dir / "chosen.ini").string());
        EXPECT_EQ(engine::EngineConfig::locate(), dir / "chosen.ini");
    }
    ::unsetenv("KONTROLA_ENGINE_CONFIG");
    EXPECT_EQ(engine::EngineConfig::locate(), "/etc/kontrola/engine.ini") << "no user file yet";
    dir.write("xdg/kontrola/engine.ini", "");
    EXPECT_EQ(engine::EngineConfig::locate(), dir / "xdg/kontrola/engine.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    dir.write("home/.config/kontrola/engine.ini", "");
    EXPECT_EQ(engine::EngineConfig::locate(), dir / "home/.config/kontrola/engine.ini");
}
