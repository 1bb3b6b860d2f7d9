// The window ends on SIGTERM, SIGINT or SIGHUP as if "Konec" were pressed:
// no question, the connection detached, exit status 0; a check under way is
// cut short without an error box. The program is run for real, and the
// window in this test program, whose main takes the signals as kontrola's does.
#include "RunningProcess.h"
#include "StopData.h"

#include "TempDir.h"
#include "app/CloseOnSignal.h"
#include "app/ErrorBoundary.h"
#include "app/FMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace kontrola::stoptest {
namespace {

namespace fs = std::filesystem;

// Whether the program came to have `file` open (up to 30 s) before it ended.
bool waitUntilOpen(RunningProcess& program, const fs::path& file)
{
    for (int i = 0; i < 3000 && !program.ended(); ++i) {
        if (hasFileOpen(program.pid(), file.string()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(StopWindowProgram, EachSignalClosesTheWindow)
{
    testing::TempDir folder;
    writeEngineConfig(folder.path(), firebirdAlias("IBZorvak", (folder / "zorvak.fdb").string()));
    // The register stays open from the window's start-up to its end: once it
    // is open, the window is there to be closed.
    const auto reg = folder.path() / "c" / "Podjetje.DB";
    writeRegisterFile(reg, {{"Alfa", "SERVER NAME=" + (folder / "alfa.fdb").string()}});
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        RunningProcess window({KONTROLA_WINDOW_EXE}, programEnvironment(folder.path()));
        ASSERT_TRUE(waitUntilOpen(window, reg)) << window.finish().err;
        window.signal(signal);
        const auto result = window.finish(std::chrono::seconds(30));
        EXPECT_EQ(result.killedBy, 0);
        EXPECT_EQ(result.exitStatus, 0);
    }
}

// A box at start-up (here: no alias IBZorvak to preselect) has its own loop,
// which the signal ends; the window must not then open and wait for another.
TEST(StopWindowProgram, SignalWhileAStartUpBoxShowsEndsTheProgram)
{
    testing::TempDir folder;
    writeEngineConfig(folder.path(), firebirdAlias("Drugi", (folder / "drugi.fdb").string()));
    // The register is opened just before the alias is looked for.
    const auto reg = folder.path() / "c" / "Podjetje.DB";
    writeRegisterFile(reg, {{"Alfa", "SERVER NAME=" + (folder / "alfa.fdb").string()}});
    RunningProcess window({KONTROLA_WINDOW_EXE}, programEnvironment(folder.path()));
    ASSERT_TRUE(waitUntilOpen(window, reg)) << window.finish().err;
    // Give the failed look-up time to put up its box.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window.signal(SIGTERM);
    const auto result = window.finish(std::chrono::seconds(10));
    EXPECT_EQ(result.killedBy, 0) << "still open " << result.took.count() << " ms after the signal";
    EXPECT_EQ(result.exitStatus, 0);
}

// An ODBC call cannot be cut short: the program ends all the same, soon after
// the signal, not when the alias's timeouts run out.
TEST(StopWindowProgram, SignalWhileADriverWaitsOnASilentServerEndsTheProgram)
{
    testing::TempDir folder;
    SilentListener server;
    writeEngineConfig(folder.path(), "[alias IBZorvak]\nTYPE = MSSQL\nSERVER NAME = 127.0.0.1:"
            + std::to_string(server.port())
            + "\nDATABASE NAME = Zorvak\nUSER NAME = sa\nCONNECT TIMEOUT = 300\nREAD TIMEOUT = 300\n");
    // This test program, as a window that checks at once (see its main).
    auto environment = programEnvironment(folder.path());
    environment["KONTROLA_TEST_WINDOW_CHECKS"] = "1";
    RunningProcess window({fs::read_symlink("/proc/self/exe").string()}, environment);
    ASSERT_TRUE(server.waitForClient()) << window.finish().err;
    window.signal(SIGTERM);
    const auto result = window.finish(std::chrono::seconds(60));
    EXPECT_EQ(result.killedBy, 0);
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM) << result.err;
    EXPECT_LT(result.took, app::closeGrace + std::chrono::seconds(10));
}

class StopWindow : public ::testing::Test {
protected:
    StopWindow()
    {
        writeEngineConfig(folder.path(), firebirdAlias("IBZorvak", database.string()));
        app::setErrorBoxHook([this](QMessageBox& box) { boxes.push_back(box.text()); });
    }
    ~StopWindow() override { app::setErrorBoxHook({}); }

    // Runs the loop until the window ends it; a window that stayed open
    // would leave it only by the guard, with 99.
    int runLoop()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
        guard.start(60000);
        return QApplication::exec();
    }

    testing::TempDir folder;
    fs::path database = largeDatabase(folder.path(), "zorvak");
    testing::ScopedEnv config{"KONTROLA_ENGINE_CONFIG", (folder / "engine.ini").string()};
    testing::ScopedEnv settings{"XDG_CONFIG_HOME", (folder / "config").string()};
    std::vector<QString> boxes;
};

TEST_F(StopWindow, SignalAfterACheckClosesAndDetaches)
{
    auto window = std::make_unique<app::TMain>();
    window->show();
    window->bKontrolaClick(window->bKontrola);
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
    ASSERT_FALSE(window->mError->lines().isEmpty());
    // The connection stays open after a check, until the window goes.
    ASSERT_TRUE(hasFileOpen(::getpid(), database.string()));
    ::kill(::getpid(), SIGTERM);
    EXPECT_EQ(runLoop(), 0);
    EXPECT_FALSE(window->isVisible());
    window.reset();
    EXPECT_FALSE(hasFileOpen(::getpid(), database.string()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StopWindow, SignalDuringACheckCutsItShortWithoutABox)
{
    auto window = std::make_unique<app::TMain>();
    window->show();
    // Pressed as a user would: through the window's error boundary.
    QTimer::singleShot(0, window.get(), [&] { window->bKontrola->click(); });
    // The signal comes once the check has the database open, from outside
    // the GUI thread, which is then busy reading.
    std::thread sender([this] {
        for (int i = 0; i < 6000 && !hasFileOpen(::getpid(), database.string()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(::getpid(), SIGINT);
    });
    const int status = runLoop();
    sender.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_FALSE(window->isVisible());
    // Cut short: fewer lines than the whole check writes.
    EXPECT_LT(static_cast<std::size_t>(window->mError->lines().size()), 2 * kLargeRows / 3);
    window.reset();
    EXPECT_FALSE(hasFileOpen(::getpid(), database.string()));
}

} // namespace
} // namespace kontrola::stoptest
