#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace kontrola::checkbench {

// The Naziv of row i of a bench table: three rows in five bring a new name
// (600,000 distinct in 1,000,000 rows), the others repeat an earlier one in
// upper, lower or title case or unchanged. Realistic Slovenian names with
// č, š, ž.
std::string benchName(std::size_t i);

// The bench's data for `rows` rows under `dir`, made once and kept:
// subjekt-ROWS.fdb (embedded Firebird, UTF8) and pdx-ROWS/SUBJEKT.DB
// (Paradox 7, Windows-1250). Each is written in a child process, so this
// process never holds the data and its peak memory is the check's alone.
std::filesystem::path firebirdFile(const std::filesystem::path& dir, std::size_t rows);
std::filesystem::path paradoxDirectory(const std::filesystem::path& dir, std::size_t rows);
void ensureBenchData(const std::filesystem::path& dir, std::size_t rows);

// Row i of a table of rare names: two words of 7 to 10 letters no other
// name has, and a legal form; every tenth row an earlier row's name with
// one letter changed. Real registers are full of surnames and words of
// their own, which similar mode files and measures; the bench's other
// names come from a small vocabulary, whose words are common, so similar
// mode files almost none of them.
std::string rareName(std::size_t i);
// pdx-rare-ROWS/SUBJEKT.DB (Paradox 7, Windows-1250), made once and kept.
std::filesystem::path rareParadoxDirectory(const std::filesystem::path& dir, std::size_t rows);
void ensureRareBenchData(const std::filesystem::path& dir, std::size_t rows);

} // namespace kontrola::checkbench
