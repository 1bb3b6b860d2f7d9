#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace kontrola::engine {

// A failure the user sees: its message is exactly the text of the error box.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The silent abort: leaves an operation like any failure but is never reported.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace kontrola::engine
