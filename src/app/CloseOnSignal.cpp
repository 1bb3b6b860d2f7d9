#include "app/CloseOnSignal.h"

#include "engine/StopRequest.h"
#include "process/StopSignals.h"

#include <QApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <signal.h>
#include <unistd.h>

namespace kontrola::app {
namespace {

// Whether the GUI thread took the last close request: set by it, waited for
// by the signal thread.
std::mutex closing;
std::condition_variable closingTaken;
bool taken = false;

void closeWindow(int signal)
{
    // The running check, if any, ends with the silent abort, so the GUI
    // thread gets back to its loop to take the request below.
    engine::requestStop();
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        ::_exit(128 + signal); // no window yet, or no more: nothing to close
    {
        const std::lock_guard lock(closing);
        taken = false;
    }
    // Queued: run by the GUI thread, also from a modal box's loop, which
    // exit() ends with every other loop.
    QMetaObject::invokeMethod(application, [] {
        {
            const std::lock_guard lock(closing);
            taken = true;
        }
        closingTaken.notify_all();
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    // A driver call that nothing can cut short (an ODBC driver waiting on a
    // server that went silent) would hold the GUI thread until the alias's
    // own timeout. The program then ends without closing its connections,
    // which only read: the servers see the connection drop. Otherwise the
    // GUI thread always comes back (a slow start-up on a busy machine too).
    std::unique_lock lock(closing);
    if (!closingTaken.wait_for(lock, closeGrace, [] { return taken; }) && engine::uncuttableCallsMayRun())
        ::_exit(128 + signal);
}

} // namespace

void closeOnSignals()
{
    process::takeSignals({SIGTERM, SIGINT, SIGHUP}, closeWindow);
}

} // namespace kontrola::app
