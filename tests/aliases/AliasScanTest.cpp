/*
 * Tests the scan of alias parameter lines without an engine or window: first how a single line is
 * classified, then how a list of lines is combined into one result.
 */
#include "aliases/AliasScan.h"

#include <gtest/gtest.h>

using namespace kontrola::aliases;

TEST(AliasScan, LineRules)
{
    struct Case {
        std::string line;
        bool paradox, path, server;
        std::string dataPath;
    };
    // The Paradox line must match exactly, including case and spaces. A path line needs only its
    // first four letters, in any case, and its value starts after the fifth character, whatever
    // that is: "PATHS=x" yields "=x". A server line is a case-sensitive prefix.
    const Case cases[] = {
        {"DEFAULT DRIVER=PARADOX", true, false, false, ""},
        {"DEFAULT DRIVER=Paradox", false, false, false, ""},
        {" DEFAULT DRIVER=PARADOX", false, false, false, ""},
        {"DEFAULT DRIVER=PARADOX ", false, false, false, ""},
        {"PATH=D:\\DATA", false, true, false, "D:\\DATA"},
        {"path=C:\\X", false, true, false, "C:\\X"},
        {"PaTh:C:\\X", false, true, false, "C:\\X"},
        {"PATH=", false, true, false, ""},
        {"PATH", false, true, false, ""},
        {"PATHS=x", false, true, false, "=x"},
        {"PAT=x", false, false, false, ""},
        {"SERVER NAME=host:/db", false, false, true, ""},
        {"SERVER NAMES=x", false, false, true, ""},
        {"server name=host", false, false, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isParadoxLine(c.line), c.paradox) << c.line;
        EXPECT_EQ(isPathLine(c.line), c.path) << c.line;
        EXPECT_EQ(isServerLine(c.line), c.server) << c.line;
        if (c.path) {
            EXPECT_EQ(pathLineValue(c.line), c.dataPath) << c.line;
        }
    }
}

TEST(AliasScan, LastPathLineCountsAndPathsAreCutTo255)
{
    EXPECT_EQ(scanAliasLines({"PATH=C:\\A", "PATH="}).dataPath, "");
    EXPECT_EQ(scanAliasLines({"PATH=", "PATH=C:\\B"}).dataPath, "C:\\B");
    // 3 + 297 makes 300 characters, so the cut drops the last 45.
    const std::string longPath = "C:\\" + std::string(297, 'x');
    EXPECT_EQ(scanAliasLines({"PATH=" + longPath}).dataPath, longPath.substr(0, 255));
    // Any line counts as found, even one that no rule recognises; only an empty list does not.
    EXPECT_FALSE(scanAliasLines({}).found);
    EXPECT_TRUE(scanAliasLines({"X=1"}).found);
}
