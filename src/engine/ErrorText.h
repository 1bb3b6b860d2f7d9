#pragma once
#include <string>

namespace kontrola::engine {

// The text an error box shows for a failure's message: a "." is added when the
// last character has a higher code than "." (so "?" and letters get one, while
// ".", "!", ",", "-", ")", quotes and blanks do not). Empty stays empty.
std::string errorBoxText(const std::string& message);

} // namespace kontrola::engine
