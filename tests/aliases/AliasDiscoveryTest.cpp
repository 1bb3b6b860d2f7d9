/*
 * Tests discoverAliases, which lists the configured aliases in the window and presets text, kind
 * and directory when the preferred alias IBZorvak is among them. Each test writes an engine
 * configuration, runs the discovery on a recording window and checks the plain values left there.
 * Starting values are chosen so that an untouched field can be told from one that was set. Failure
 * tests also pin how far the discovery gets before it stops.
 */
#include "AliasTestBase.h"

#include "aliases/AliasDiscovery.h"

#include <filesystem>

using namespace kontrola;
using engine::DatabaseKind;

namespace {

class AliasDiscovery : public AliasTestBase {};

const std::string paradoxAlias = "TYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\n";

} // namespace

TEST_F(AliasDiscovery, PresetsFromThePreferredAliasWhateverItsCase)
{
    // The directory is relative to the test folder; "start" means that the list was not moved.
    struct Case {
        std::string section;
        DatabaseKind kind;
        std::string directory;
    };
    // Only a Paradox or server line sets the kind here, not TYPE. With two PATH lines the last one
    // counts, so a trailing empty PATH leaves the directory at "start" although the kind becomes
    // Paradox.
    const Case cases[] = {
        {"[alias ibzorvak]\n" + paradoxAlias, DatabaseKind::Paradox, "d/Data"},
        // No Paradox line: the kind the window had stays.
        {"[alias IBZORVAK]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = DBASE\n", DatabaseKind::MsSql, "start"},
        {"[alias IBZorvak]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = Paradox\n", DatabaseKind::MsSql, "start"},
        {"[alias IBZorvak]\nTYPE = MSSQL\nSERVER NAME = sql1\nUSER NAME = sa\n", DatabaseKind::Interbase, "start"},
        // A Paradox line and a server line: the server line wins.
        {"[alias IBZorvak]\nTYPE = STANDARD\nDEFAULT DRIVER = PARADOX\nSERVER NAME = x\nPATH = D:\\Data\n", DatabaseKind::Interbase, "d/Data"},
        {"[alias IBZorvak]\nTYPE = STANDARD\nPATH = D:\\DATA\nDEFAULT DRIVER = PARADOX\nPATH=\n", DatabaseKind::Paradox, "start"},
        // Names in any case meet the line rules; values count as written.
        {"[alias IBZorvak]\ntype = STANDARD\npath = D:\\DATA\ndefault driver = PARADOX\n", DatabaseKind::Paradox, "d/Data"},
        {"[alias IBZorvak]\nType = MSSQL\nServer Name = sql1\n", DatabaseKind::Interbase, "start"},
        {"[alias IBZorvak]\nTYPE = STANDARD\nPath = D:\\DATA\nDefault Driver = Paradox\n", DatabaseKind::MsSql, "start"},
    };
    for (const auto& c : cases) {
        configure("[alias Other]\nTYPE = INTRBASE\nSERVER NAME = h:/x.fdb\n" + c.section);
        // A fresh window per case keeps one case's result from passing as the next one's. MsSql is
        // a kind that no case sets, so finding it afterwards means the kind was left alone.
        RecordingAliasWindow window(local("start"));
        window.text = "typed";
        window.kindValue = DatabaseKind::MsSql;
        aliases::discoverAliases(session_, window);
        EXPECT_EQ(window.items.size(), 2u) << c.section;
        // The text takes the preferred spelling, not the one in the section header.
        EXPECT_EQ(window.text, "IBZorvak") << c.section;
        EXPECT_EQ(window.kindValue, c.kind) << c.section;
        EXPECT_EQ(window.directory, local(c.directory)) << c.section;
    }
}

TEST_F(AliasDiscovery, WithoutPreferredAliasListsAllAndPresetsNothing)
{
    // IBZorvak2 shows that the whole name must match, not just its beginning. The expected list
    // keeps file order, without sorting.
    configure("[alias Zeta]\n" + paradoxAlias + "[alias alpha]\nTYPE = INTRBASE\nSERVER NAME = x\n[alias IBZorvak2]\n" + paradoxAlias);
    aliases::discoverAliases(session_, window_);
    EXPECT_EQ(window_.items, (std::vector<std::string>{"Zeta", "alpha", "IBZorvak2"}));
    // This is the text the window started with, not a preset.
    EXPECT_EQ(window_.text, "IBZorvak");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Interbase);
    EXPECT_EQ(window_.directory, local("start"));
    EXPECT_TRUE(window_.directoryRequests.empty());
}

TEST_F(AliasDiscovery, PreferredAliasWithoutLinesIsNotFound)
{
    // TYPE is not handed out as a parameter line, so this alias has none to scan. It is still
    // listed.
    configure("[alias IBZORVAK]\nTYPE = STANDARD\n");
    window_.text = "typed";
    aliases::discoverAliases(session_, window_);
    EXPECT_EQ(window_.items, (std::vector<std::string>{"IBZORVAK"}));
    EXPECT_EQ(window_.text, "typed") << "an alias with no line does not count as found";
}

TEST_F(AliasDiscovery, EngineThatCannotStartLeavesEverythingAsDesigned)
{
    // No configure call comes first, so the engine.ini named by the environment does not exist.
    const std::string message = errorOf([&] { aliases::discoverAliases(session_, window_); });
    // Finding the text at position 0 checks the prefix only; the rest of the message is free to
    // vary.
    EXPECT_EQ(message.rfind("An error occurred while attempting to initialize the Borland Database Engine (error $2101)", 0), 0u)
        << message;
    EXPECT_TRUE(window_.items.empty());
    EXPECT_EQ(window_.kindValue, DatabaseKind::Interbase);
    EXPECT_EQ(window_.directory, local("start"));
}

TEST_F(AliasDiscovery, ReadsTheConfigurationOnceAndAnEditCountsFromTheNextOperation)
{
    configure("[alias A]\n" + paradoxAlias + "[alias B]\n" + paradoxAlias + "[alias IBZorvak]\n" + paradoxAlias);
    // The configuration changes while the list is being filled: the discovery
    // goes on with the reading it started from.
    window_.afterAdd = [&](const std::string& name) {
        // By the time B is listed the file holds only Z, so the full list below can only come from
        // the first reading.
        if (name == "A")
            configure("[alias Z]\nTYPE = MSSQL\n");
    };
    aliases::discoverAliases(session_, window_);
    EXPECT_EQ(window_.items, (std::vector<std::string>{"A", "B", "IBZorvak"}));
    EXPECT_EQ(window_.text, "IBZorvak");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Paradox);

    // The next operation reads the edited file.
    EXPECT_EQ(errorOf([&] { aliases::detectAliasKind(session_, window_, "IBZorvak"); }), "Invalid alias name IBZorvak");
    window_.text = "z";
    // The lower-case "z" finds the section Z, since alias names match in any case.
    aliases::detectAliasKind(session_, window_, "z");
    EXPECT_EQ(window_.kindValue, DatabaseKind::MsSql);
}

TEST_F(AliasDiscovery, PreferredPathThatCannotBeEnteredStopsAfterTheList)
{
    // D is mapped but has no MISSING folder, so the directory change fails. Text and kind keep
    // their old values, which shows that discovery sets them only after the directory, whereas
    // detectAliasKind sets the kind first.
    configure("[alias IBZorvak]\nTYPE = STANDARD\nPATH = D:\\MISSING\nDEFAULT DRIVER = PARADOX\n[alias B]\nTYPE = MSSQL\n");
    window_.text = "typed";
    const std::string message = errorOf([&] { aliases::discoverAliases(session_, window_); });
    EXPECT_EQ(message.rfind("Cannot change to the directory D:\\MISSING: ", 0), 0u) << message;
    EXPECT_EQ(window_.items.size(), 2u);
    EXPECT_EQ(window_.text, "typed");
    EXPECT_EQ(window_.kindValue, DatabaseKind::Interbase);
    EXPECT_EQ(window_.directory, local("start"));
}
