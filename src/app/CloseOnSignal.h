#pragma once

namespace kontrola::app {

// The window ends on SIGTERM, SIGINT or SIGHUP as if "Konec" were pressed:
// no question, the window and its components are destroyed (tables closed,
// connections detached) and the program exits with status 0. A Firebird
// call the window is waiting on is cancelled so the close comes at once.
// Call it first thing in main, before the application object starts any
// thread (see process::takeSignals).
void closeOnSignals();

} // namespace kontrola::app
