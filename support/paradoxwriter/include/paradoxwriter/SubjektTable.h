#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::paradoxwriter {

// Writes a SUBJEKT table as the tests use it: Sifra (long integer), Naziv
// (alpha 60) and Kraj (alpha 20), code page 1250, one record per name
// (std::nullopt is a null Naziv). Creates the folder.
void writeSubjektTable(const std::filesystem::path& file, const std::vector<std::optional<std::string>>& names);

} // namespace kontrola::paradoxwriter
