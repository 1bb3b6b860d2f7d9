/*
 * Builds a SUBJEKT.DB table with one record per list entry, leaving the file format to
 * ParadoxWriter.
 */
#include "paradoxwriter/SubjektTable.h"

#include "paradoxwriter/ParadoxWriter.h"

namespace kontrola::paradoxwriter {

void writeSubjektTable(const std::filesystem::path& file, const std::vector<std::optional<std::string>>& names)
{
    std::filesystem::create_directories(file.parent_path());
    ParadoxWriter writer({.version = 12, .codePage = 1250, .tableName = "SUBJEKT.DB"});
    writer.addField("Sifra", 'I');
    writer.addField("Naziv", 'A', 60);
    writer.addField("Kraj", 'A', 20);
    int code = 1;
    // Codes run 1, 2, 3 in list order, and an entry without a name still takes one.
    for (const auto& name : names)
        writer.addRecord({std::to_string(code++), name, "Kranj"});
    writer.write(file);
}

} // namespace kontrola::paradoxwriter
