#pragma once
#include "check/Report.h"

#include <string>
#include <string_view>

namespace kontrola::cli {

enum class OutputFormat { Text, Tsv, Json };

// A value as a TSV field: backslash, tab, newline and carriage return become
// \\, \t, \n and \r; every other byte passes unchanged.
std::string tsvField(std::string_view value);

// A value as a JSON string with its quotes: quote, backslash and the control
// characters below 0x20 are escaped; every other byte (UTF-8 included) passes
// unchanged.
std::string jsonString(std::string_view value);

// One output line for a repeat, without its line break: the report line for
// text, company/first/name for tsv and json.
std::string formatRepeat(OutputFormat format, const check::Repeat& repeat);

// One output line of --list-aliases, without its line break.
std::string formatAlias(OutputFormat format, std::string_view name, std::string_view driverName);

} // namespace kontrola::cli
