#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kontrola::cli {

// Reads one line from `fd`, without its line break ("\n" or "\r\n"). On a
// terminal it first writes `prompt` to `promptFd` and keeps echo off while
// the line is typed (restored also when a signal ends the program). Nothing
// when the input ends before a single character.
std::optional<std::string> readPassword(int fd, int promptFd, std::string_view prompt);

} // namespace kontrola::cli
