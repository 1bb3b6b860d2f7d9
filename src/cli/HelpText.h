#pragma once
#include <string>

namespace kontrola::cli {

inline constexpr const char* programName = "kontrola-check";

// The synopsis, the start of --help.
std::string usageText();
// --help: the synopsis and what every option does.
std::string helpText();
// --version.
std::string versionText();

} // namespace kontrola::cli
