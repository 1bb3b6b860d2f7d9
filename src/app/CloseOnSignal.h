#pragma once
#include <chrono>

namespace kontrola::app {

// How long the GUI thread may take to come back to its loop after a signal,
// while a driver call that cannot be cut short may hold it, before the
// program ends without its cleanup.
inline constexpr std::chrono::seconds closeGrace{3};

// The window ends on SIGTERM, SIGINT or SIGHUP as if "Konec" were pressed:
// no question, the window and its components are destroyed (tables closed,
// connections detached) and the program exits with status 0. A Firebird
// call the window is waiting on is cancelled so the close comes at once; a
// call that cannot be cut short (ODBC) ends the program after closeGrace,
// with status 128 + the signal's number.
// Call it first thing in main, before the application object starts any
// thread (see process::takeSignals).
void closeOnSignals();

} // namespace kontrola::app
