#include "app/CloseOnSignal.h"
#include "app/FMain.h"
#include "engine/firebird/FirebirdEnvironment.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

// As the program's own main: the signals are taken before anything starts a
// thread, then the application object; offscreen unless a platform is chosen.
int main(int argc, char** argv)
{
    kontrola::app::closeOnSignals();
    kontrola::engine::prepareFirebirdEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // Asked by a test for a window that presses its check button at once and
    // runs as the program does.
    if (qEnvironmentVariable("KONTROLA_TEST_WINDOW_CHECKS") == "1") {
        kontrola::app::TMain window;
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.bKontrola->click(); });
        return QApplication::exec();
    }
    return RUN_ALL_TESTS();
}
