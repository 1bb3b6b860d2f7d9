#pragma once
#include <optional>
#include <string>

namespace kontrola::app {

// What the program's arguments ask for. --help (-h) wins over --version (-V);
// anything else is left to Qt and the window opens.
enum class StartRequest { Window, Help, Version };
StartRequest startRequest(int argc, char** argv);

std::string helpText();
std::string versionText();

// Answers what needs no window, before any window system is touched: the
// help, the version, and a missing display. The exit status then, or nothing
// when the window is to open.
std::optional<int> answerWithoutWindow(int argc, char** argv);

} // namespace kontrola::app
