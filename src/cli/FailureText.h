#pragma once
#include <string>
#include <string_view>

namespace kontrola::cli {

// A failure as standard error shows it: the error box's text and a line break.
std::string failureText(const std::string& message);

// A company that failed in a --keep-going run: "Pod: " + company + " <---> "
// (as its report lines begin) and then the failure as above.
std::string companyFailureText(std::string_view company, const std::string& message);

// Flushes standard output; Error "Cannot write the report: ..." when it
// cannot be written (a full disk, a closed file), so no lines are lost silently.
void flushStandardOutput();

// Writes to standard error after whatever standard output holds so far, so
// the two streams keep their order when they meet in one file or terminal.
void printToStandardError(const std::string& text);

} // namespace kontrola::cli
