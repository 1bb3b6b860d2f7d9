#include "app/CloseOnSignal.h"
#include "engine/firebird/FirebirdEnvironment.h"

#include <QApplication>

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
    return RUN_ALL_TESTS();
}
