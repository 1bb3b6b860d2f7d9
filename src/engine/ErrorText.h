#pragma once
#include <exception>
#include <string>

namespace kontrola::engine {

// The text an error box shows for a failure's message: a "." is added when the
// last character has a higher code than "." (so "?" and letters get one, while
// ".", "!", ",", "-", ")", quotes and blanks do not). Empty stays empty.
std::string errorBoxText(const std::string& message);

// A failure's message: its own, but "Out of memory" for memory that ran
// out, whose own text names a type, not what happened.
std::string failureMessage(const std::exception& failure);

} // namespace kontrola::engine
