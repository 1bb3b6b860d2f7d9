#include "app/AppIcon.h"
#include "app/ApplicationTitle.h"
#include "app/CloseOnSignal.h"
#include "app/FMain.h"
#include "app/ScreenshotRun.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace kontrola::app;
    closeOnSignals();
    QApplication application(argc, argv);
    application.setApplicationName(applicationTitle(argc > 0 ? argv[0] : "kontrola"));
    application.setWindowIcon(appIcon());

    ScreenshotRun screenshot;
    // Creating the window runs its start-up; failures are reported before it shows.
    TMain window;
    window.show();
    screenshot.start(window);
    // Closing the window, by any of its ways, ends the loop.
    return application.exec();
}
