// The real program kontrola started without a window system: what it answers
// before opening its window.
#include "ChildProcess.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#ifndef KONTROLA_EXE
#error "KONTROLA_EXE must name the kontrola executable"
#endif

namespace kontrola::apptest {
namespace {

using clitest::ChildSetup;

struct ProgramCase {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;  // on top of no display at all
    int exitStatus;
    std::string out;
    std::string errStart;  // standard error starts with this
};

TEST(Program, HelpVersionAndAMissingDisplayAnswerWithoutAWindow)
{
    const std::string noDisplay = "kontrola: no display: use kontrola-check\n";
    const std::string help = app::helpText();
    const std::string version = "kontrola " KONTROLA_VERSION "\n";
    const ProgramCase cases[] = {
        {{"--help"}, {}, 0, help, ""},
        {{"-h"}, {}, 0, help, ""},
        {{"--version"}, {}, 0, version, ""},
        {{"-V"}, {}, 0, version, ""},
        {{"--version", "--help"}, {}, 0, help, ""},
        {{"--help"}, {{"DISPLAY", ":4242"}}, 0, help, ""},
        {{}, {}, 2, "", noDisplay},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}}, 2, "", noDisplay},
        {{}, {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":4242"}}, 2, "", noDisplay},
        // Qt's own argument wins over the variable.
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, 2, "", noDisplay},
        // A display that names no reachable server: Qt's failure, not its abort.
        {{}, {{"DISPLAY", ":4242"}}, 2, "", noDisplay},
    };
    for (const auto& c : cases) {
        ChildSetup setup;
        setup.args = {KONTROLA_EXE};
        setup.args.insert(setup.args.end(), c.args.begin(), c.args.end());
        setup.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
        for (const auto& [name, value] : c.environment)
            setup.environment[name] = value;
        std::string trace;
        for (const auto& arg : c.args)
            trace += arg + " ";
        for (const auto& [name, value] : c.environment)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        const auto result = clitest::runChild(setup);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.out, c.out);
        if (c.errStart.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.err.substr(0, c.errStart.size()), c.errStart) << result.err;
        }
    }
}

// Where no thread can be started (a limit of tasks, memory that ran out),
// the signals that close the window cannot be taken: the program says so
// and ends, as kontrola-check does, instead of aborting.
TEST(Program, NoThreadToStartIsAFailureWithAMessage)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer lays out its own memory and stops at a stack limit beyond any mapping";
#endif
    ChildSetup setup;
    setup.args = {KONTROLA_EXE};
    setup.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "offscreen"}};
    setup.noThreads = true;
    const auto result = clitest::runChild(setup);
    EXPECT_EQ(result.err, "kontrola: Cannot start a thread: Resource temporarily unavailable.\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace kontrola::apptest
