// kontrola-screenshot: the real window, unattended, for the README's picture
// and its check. It starts as the program kontrola does, writes error boxes
// to standard error instead of showing them, presses the check button once
// the window is up, saves the window as a PNG picture and ends, with status 1
// when any error box came up.
//   kontrola-screenshot OUTPUT.png
#include "app/AppIcon.h"
#include "app/ErrorBoundary.h"
#include "app/FMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace kontrola::app;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // The title the installed program has, whatever this file is called.
    application.setApplicationName(QStringLiteral("Kontrola"));
    application.setWindowIcon(appIcon());

    int errorBoxes = 0;
    setErrorBoxHook([&errorBoxes](QMessageBox& box) {
        ++errorBoxes;
        std::fprintf(stderr, "error box: %s\n", box.text().toLocal8Bit().constData());
    });

    TMain window;
    window.show();
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Once the window has been shown and painted.
    QTimer::singleShot(300, &window, [&] {
        window.bKontrola->click();
        QApplication::processEvents();
        const bool saved = window.grab().save(path, "PNG");
        if (!saved)
            std::fprintf(stderr, "cannot save the screenshot %s\n", argv[1]);
        QApplication::exit(saved && errorBoxes == 0 ? 0 : 1);
    });
    return application.exec();
}
