#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kontrola::cli {

// Reads the password from `fd`, without its line break ("\n" or "\r\n").
// On a terminal: one line, after writing `prompt` to `promptFd` and with
// echo off while it is typed (restored also when a signal ends the program).
// From a file or a pipe: the whole input, which must be one line (Error
// otherwise); at most `maxLength` + 2 bytes are read, so a longer result
// means the input was too long. Nothing when the input is empty.
std::optional<std::string> readPassword(int fd, int promptFd, std::string_view prompt, std::size_t maxLength);

// Puts the terminal's echo back if a password is being read; for the end of
// the program on SIGINT, SIGTERM or SIGHUP, whose thread ends it at once. It
// waits for the echo to have gone off or back on, and from then on keeps it.
void restoreTerminalEcho();

} // namespace kontrola::cli
