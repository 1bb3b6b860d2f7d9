#pragma once
#include <string>
#include <string_view>

namespace kontrola::cli {

// Text from a database made safe for a terminal and for one-line formats:
// a backslash becomes "\\"; line feed, carriage return and tab become "\n",
// "\r" and "\t"; every other C0 control and DEL becomes "\xHH"; the C1
// controls and the bidirectional embedding, override and isolate characters
// (U+202A-U+202E, U+2066-U+2069) become "\uHHHH"; a byte that is not part of
// valid UTF-8 becomes "\xHH". Everything else passes unchanged.
std::string visibleText(std::string_view text);

// The same for a message on standard error, but a backslash stays as it is
// (Windows paths read better), since nobody parses a message back.
std::string messageText(std::string_view text);

// Whether a code point is one of the bidirectional controls above.
bool isBidiControl(char32_t codePoint);

} // namespace kontrola::cli
