#pragma once
#include <stdexcept>
#include <string>

namespace kontrola::cli {

// A bad command line: the message says what was wrong; main adds the pointer
// to --help. Also thrown after the alias's kind is known, for an option that
// kind or mode has no use for.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kontrola::cli
