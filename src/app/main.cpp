#include "app/AppIcon.h"
#include "app/ApplicationTitle.h"
#include "app/CloseOnSignal.h"
#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/FMain.h"
#include "engine/Driver.h"
#include "engine/StopRequest.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <system_error>

int main(int argc, char** argv)
{
    using namespace kontrola::app;
    kontrola::engine::prepareDrivers(); // before any thread
    try {
        closeOnSignals();
    } catch (const std::system_error& failure) {
        // No thread can be started (a limit of tasks or memory): a window
        // that a signal could not close is not opened.
        std::fprintf(stderr, "kontrola: Cannot start a thread: %s.\n", failure.code().message().c_str());
        return 2;
    }
    // The help, the version and a missing display need no window system.
    if (const auto status = answerWithoutWindow(argc, argv))
        return *status;
    auto displayGuard = std::make_unique<DisplayFailureGuard>();
    QApplication application(argc, argv);
    displayGuard.reset();
    application.setApplicationName(applicationTitle(argc > 0 ? argv[0] : "kontrola"));
    application.setWindowIcon(appIcon());

    // Creating the window runs its start-up; failures are reported before it shows.
    TMain window;
    // A signal taken while a start-up box showed ended only the box's loop.
    if (kontrola::engine::stopRequested())
        return 0;
    window.show();
    // Closing the window, by any of its ways, ends the loop.
    return application.exec();
}
