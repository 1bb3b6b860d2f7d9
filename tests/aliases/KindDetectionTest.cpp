/*
 * Tests detectAliasKind, which looks up the alias named by the text and sets the window's kind,
 * directory and control visibility from it. The kind follows TYPE, while the directory moves only
 * for a Paradox line with a path. The tests rely on an order of effects: an unknown name fails
 * before anything changes, and a bad path fails after the kind is set but before visibility
 * changes. Session and window are shared within a test, so loops reset the fields they check.
 */
#include "AliasTestBase.h"

#include "aliases/AliasDiscovery.h"

using namespace kontrola;
using engine::DatabaseKind;

namespace {

class KindDetection : public AliasTestBase {
protected:
    // Sets the text as typing would, then detects that same name, so tests can check that a
    // failure leaves the text in place.
    void detect(const std::string& name)
    {
        window_.text = name;
        aliases::detectAliasKind(session_, window_, name);
    }
};

} // namespace

TEST_F(KindDetection, KindDirectoryAndVisibilityFollowTheAlias)
{
    struct Case {
        std::string section;
        DatabaseKind kind;
        std::string directory;
    };
    // "C:\" and 252 characters make 255, the longest path the scan keeps. The case with 297 is cut
    // to exactly this folder, so it must exist.
    const std::string longName(252, 'x');
    dir_.makeDir("c/" + longName);
    // TYPE is compared as written: only MSSQL and INTRBASE select a server kind, and anything
    // else, such as "mssql" or DB2, becomes Paradox. Driver and path have no say in the kind, only
    // in whether the directory moves.
    const Case cases[] = {
        {"TYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox, "d/Data"},
        {"TYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = DBASE\n", DatabaseKind::Paradox, "start"},
        {"TYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = Paradox\n", DatabaseKind::Paradox, "start"},
        {"TYPE = MSSQL\nSERVER NAME = sql1\n", DatabaseKind::MsSql, "start"},
        {"TYPE = INTRBASE\nSERVER NAME = h:/x.fdb\n", DatabaseKind::Interbase, "start"},
        {"TYPE = mssql\nSERVER NAME = sql1\n", DatabaseKind::Paradox, "start"},
        {"TYPE = Intrbase\nSERVER NAME = h\n", DatabaseKind::Paradox, "start"},
        {"TYPE = DB2\n", DatabaseKind::Paradox, "start"},
        {"TYPE = STANDARD\npath=C:\\X\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox, "c/X"},
        {"TYPE = STANDARD\nPATH=\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox, "start"},
        {"TYPE = STANDARD\nPATH = C:\\X\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox, "d/Data"},
        {"TYPE = STANDARD\nPATH = C:\\X\nPATH =\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox, "start"},
        // Paradox lines move the list whatever the driver says.
        {"TYPE = INTRBASE\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Interbase, "d/Data"},
        {"TYPE = STANDARD\nPATH = C:\\" + std::string(297, 'x') + "\nDEFAULT DRIVER = PARADOX\n", DatabaseKind::Paradox,
            "c/" + longName},
    };
    for (const auto& c : cases) {
        configure("[alias Chosen]\n" + c.section);
        window_.directory = local("start");
        window_.kindValue = DatabaseKind::MsSql;
        // Starts as the opposite of the expected value, so the check fails if detection never sets
        // the visibility.
        window_.controlsVisible = c.kind != DatabaseKind::Paradox;
        // Lower case on purpose: the section is called Chosen, and the lookup ignores case.
        detect("chosen");
        EXPECT_EQ(window_.kindValue, c.kind) << c.section;
        EXPECT_EQ(window_.directory, local(c.directory)) << c.section;
        EXPECT_EQ(window_.controlsVisible, c.kind == DatabaseKind::Paradox) << c.section;
    }
}

TEST_F(KindDetection, ServerAliasAfterParadoxLeavesTheDirectoryHidden)
{
    configure("[alias Pdx]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n[alias Srv]\nTYPE = MSSQL\nSERVER NAME = s\n");
    detect("Pdx");
    EXPECT_TRUE(window_.controlsVisible);
    detect("Srv");
    EXPECT_EQ(window_.kindValue, DatabaseKind::MsSql);
    // The list stays where the Paradox alias put it; a server alias hides it without moving it
    // back.
    EXPECT_EQ(window_.directory, local("d/Data"));
    EXPECT_FALSE(window_.controlsVisible);
}

TEST_F(KindDetection, TextThatNamesNoAliasChangesNothing)
{
    configure("[alias IBZorvak]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n");
    // These are texts passed through while typing IBZorvak. A lookup by prefix would wrongly
    // accept them.
    for (const std::string typed : {"I", "IB", "IBZorva"}) {
        window_.kindValue = DatabaseKind::MsSql;
        window_.controlsVisible = false;
        EXPECT_EQ(errorOf([&] { detect(typed); }), "Invalid alias name " + typed);
        EXPECT_EQ(window_.text, typed);
        EXPECT_EQ(window_.kindValue, DatabaseKind::MsSql);
        EXPECT_FALSE(window_.controlsVisible);
        EXPECT_EQ(window_.directory, local("start"));
    }
    detect("IBZorvak");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Paradox);
}

TEST_F(KindDetection, PathThatCannotBeEnteredKeepsTheNewKindOnly)
{
    configure("[alias Pdx]\nTYPE = STANDARD\nPATH = D:\\GONE\nDEFAULT DRIVER = PARADOX\n");
    // Detection would set this to true for a Paradox alias, so a value still false shows that it
    // stopped at the directory.
    window_.controlsVisible = false;
    const std::string message = errorOf([&] { detect("Pdx"); });
    EXPECT_EQ(message.rfind("Cannot change to the directory D:\\GONE: ", 0), 0u) << message;
    EXPECT_EQ(window_.kindValue, DatabaseKind::Paradox);
    EXPECT_EQ(window_.directory, local("start"));
    EXPECT_FALSE(window_.controlsVisible) << "visibility as before";
}

TEST_F(KindDetection, AskesTheEngineAgainEveryTime)
{
    configure("[alias A]\nTYPE = MSSQL\n");
    detect("A");
    EXPECT_EQ(window_.kindValue, DatabaseKind::MsSql);
    // The same session and alias name now meet a different file, so an answer kept from the first
    // detection would show as MsSql.
    configure("[alias A]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n");
    detect("A");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Paradox);
    EXPECT_EQ(window_.directory, local("d/Data"));
}

TEST_F(KindDetection, StartWithoutPreferredAliasFailsForTheStoredText)
{
    configure("[alias Other]\nTYPE = MSSQL\n");
    // Discovery finds no preferred alias and leaves the designed text IBZorvak, which names
    // nothing in this configuration. Detecting that text therefore fails, with kind and visibility
    // still at their starting values.
    aliases::discoverAliases(session_, window_);
    EXPECT_EQ(errorOf([&] { aliases::detectAliasKind(session_, window_, window_.aliasText()); }),
        "Invalid alias name IBZorvak");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Interbase);
    EXPECT_TRUE(window_.controlsVisible);
}

TEST_F(KindDetection, ForgetsTheUsersDirectoryChoiceOnceTheTextNamesAnAlias)
{
    configure("[alias Pdx]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n[alias Srv]\nTYPE = MSSQL\n");
    window_.directoryChosen = true;
    // A text that names no alias changes nothing, the choice included.
    EXPECT_EQ(errorOf([&] { detect("Pd"); }), "Invalid alias name Pd");
    EXPECT_TRUE(window_.directoryChosen);
    // Both a Paradox and a server alias must drop the choice, so it does not depend on the
    // directory being moved. Srv has no parameter lines at all and still counts as a named alias.
    for (const std::string alias : {"Pdx", "Srv"}) {
        window_.directoryChosen = true;
        detect(alias);
        EXPECT_FALSE(window_.directoryChosen) << alias;
    }
}

// Parameter names come back in upper case whatever the file's case, so the
// line rules see them; values stay as written, so only an upper-case
// PARADOX value makes a Paradox line.
TEST_F(KindDetection, LineRulesSeeNamesOfAnyCaseButValuesAsWritten)
{
    struct Case {
        std::string lines;
        std::string directory;
        std::vector<std::string> registryLines; // as the registry returns them
    };
    const Case cases[] = {
        {"path = D:\\DATA\ndefault driver = PARADOX\n", "d/Data", {"PATH=D:\\DATA", "DEFAULT DRIVER=PARADOX"}},
        {"Path=D:\\DATA\nDefault Driver=PARADOX\n", "d/Data", {"PATH=D:\\DATA", "DEFAULT DRIVER=PARADOX"}},
        {"pAtH = D:\\DATA\nDEFAULT driver = PARADOX\n", "d/Data", {"PATH=D:\\DATA", "DEFAULT DRIVER=PARADOX"}},
        {"path = D:\\DATA\ndefault driver = Paradox\n", "start", {"PATH=D:\\DATA", "DEFAULT DRIVER=Paradox"}},
        {"PATH = D:\\DATA\nDEFAULT DRIVER = paradox\n", "start", {"PATH=D:\\DATA", "DEFAULT DRIVER=paradox"}},
        {"path = C:\\X\npath = D:\\DATA\ndefault driver = PARADOX\n", "d/Data",
            {"PATH=C:\\X", "PATH=D:\\DATA", "DEFAULT DRIVER=PARADOX"}},
    };
    for (const auto& c : cases) {
        configure("[alias Chosen]\ntype = STANDARD\n" + c.lines);
        // The window outlives each case. Without this reset, a case expecting "start" would see
        // the directory left by the one before.
        window_.directory = local("start");
        detect("Chosen");
        EXPECT_EQ(window_.kindValue, DatabaseKind::Paradox) << c.lines;
        EXPECT_EQ(window_.directory, local(c.directory)) << c.lines;
        // The type line from the configuration is absent here, and repeated PATH lines keep their
        // order, which the rule that the last one counts depends on.
        EXPECT_EQ(session_.aliasParams("chosen"), c.registryLines) << c.lines;
    }
}
