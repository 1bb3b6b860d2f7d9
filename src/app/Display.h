#pragma once
#include <QtMessageHandler>

#include <string>
#include <string_view>

namespace kontrola::app {

inline constexpr const char* noDisplayText = "kontrola: no display: use kontrola-check\n";

// Whether Qt's platforms can show a window: `platforms` is Qt's platform
// list as QT_QPA_PLATFORM or -platform give it ("wayland;xcb", options after
// ":"), empty for Qt's default. xcb needs DISPLAY, wayland WAYLAND_DISPLAY;
// the others (offscreen, vnc, eglfs, ...) need no display server.
bool platformCanShow(std::string_view platforms, bool display, bool waylandDisplay);

// The same for this process: its -platform argument, else QT_QPA_PLATFORM,
// and its DISPLAY and WAYLAND_DISPLAY (empty counts as unset).
bool displayAvailable(int argc, char** argv);

// While it lives, Qt's fatal failure to start its platform (a DISPLAY that
// names no reachable server) ends the program with the no-display message
// and exit status 2 instead of an abort. Qt's own lines follow the message.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace kontrola::app
