#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kontrola::stoptest {

// Rows of the large test database: every name stands three times in a row,
// so a check writes two report lines for every three rows from the start and
// its output begins early in the scan, long before its end.
inline constexpr std::size_t kLargeRows = 300000;

// The large SUBJEKT database (embedded, made once per test program) in `folder`.
std::filesystem::path largeDatabase(const std::filesystem::path& folder, const std::string& name);

// The environment that points kontrola and kontrola-check at `folder`: its
// engine.ini, its settings and a home of its own.
std::map<std::string, std::string> programEnvironment(const std::filesystem::path& folder);

// Writes engine.ini in `folder`: [drives] C mapped to <folder>/c, then the sections.
void writeEngineConfig(const std::filesystem::path& folder, const std::string& aliasSections);

// An INTRBASE alias section.
std::string firebirdAlias(const std::string& name, const std::string& serverName, const std::string& extra = "");

// The company register at `file`: (Podjetje, DataBase) per record.
void writeRegisterFile(const std::filesystem::path& file,
                       const std::vector<std::pair<std::string, std::string>>& companies);

// Whether every line of `text` is whole: empty, or ending in a line break.
bool wholeLines(const std::string& text);

} // namespace kontrola::stoptest
