#include "app/CloseOnSignal.h"

#include "engine/StopRequest.h"
#include "process/StopSignals.h"

#include <QApplication>
#include <QMetaObject>

#include <signal.h>
#include <unistd.h>

namespace kontrola::app {
namespace {

void closeWindow(int signal)
{
    // The running check, if any, ends with the silent abort, so the GUI
    // thread gets back to its loop to take the request below.
    engine::requestStop();
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        ::_exit(128 + signal); // no window yet, or no more: nothing to close
    // Queued: run by the GUI thread, also from a modal box's loop, which
    // exit() ends with every other loop.
    QMetaObject::invokeMethod(application, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
}

} // namespace

void closeOnSignals()
{
    process::takeSignals({SIGTERM, SIGINT, SIGHUP}, closeWindow);
}

} // namespace kontrola::app
