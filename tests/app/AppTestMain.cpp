#include <QApplication>

#include <gtest/gtest.h>

// The window tests need one application object for the whole program; they
// run offscreen unless a platform is chosen.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Kontrola"));
    return RUN_ALL_TESTS();
}
