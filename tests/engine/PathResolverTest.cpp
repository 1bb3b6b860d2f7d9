#include "engine/Error.h"
#include "engine/PathResolver.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace kontrola;
using kontrola::testing::TempDir;

TEST(PathResolver, MapsDrivesAndMatchesComponentsIgnoringCase)
{
    TempDir dir;
    dir.write("c/Zorvak/Firma2/subjekt.db", "x");
    dir.makeDir("d");
    const engine::DriveMap drives{{'C', dir / "c"}, {'D', dir / "d"}};
    struct Case {
        std::string path;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"c:\\ZORVAK\\firma2\\SUBJEKT.DB", dir / "c/Zorvak/Firma2/subjekt.db"},
        {"C:/zorvak/FIRMA2", dir / "c/Zorvak/Firma2"},
        {"C:\\", dir / "c"},
        {"C:\\Zorvak\\Missing\\X.DB", dir / "c/Zorvak/Missing/X.DB"},
        {"E:\\anything", std::nullopt},
        {(dir / "c/ZORVAK/firma2").string(), dir / "c/Zorvak/Firma2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::resolveLocalPath(c.path, drives), c.expected) << c.path;
}

TEST(PathResolver, FileExistsOnlyForFiles)
{
    TempDir dir;
    dir.write("c/Podjetje.DB", "x");
    dir.makeDir("c/Folder.DB");
    const engine::DriveMap drives{{'C', dir / "c"}};
    EXPECT_TRUE(engine::fileExists("c:\\podjetje.db", drives));
    EXPECT_FALSE(engine::fileExists("c:\\Folder.DB", drives));
    EXPECT_FALSE(engine::fileExists("c:\\Absent.DB", drives));
    EXPECT_FALSE(engine::fileExists("x:\\Podjetje.DB", drives));
}

TEST(PathResolver, DirectoryThatCannotBeEnteredFailsNamingIt)
{
    TempDir dir;
    dir.makeDir("d/Data");
    dir.write("d/file", "x");
    const engine::DriveMap drives{{'D', dir / "d"}};
    EXPECT_EQ(engine::resolveDirectory("D:\\DATA", drives), dir / "d/Data");
    for (const std::string bad : {"D:\\Nothing", "D:\\file", "Q:\\Data"}) {
        try {
            engine::resolveDirectory(bad, drives);
            ADD_FAILURE() << bad;
        } catch (const engine::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot change to the directory " + bad + ": ", 0), 0u) << e.what();
        }
    }
}
