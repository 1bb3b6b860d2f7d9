#include "check/Components.h"

namespace kontrola::check {

void setUpComponents(const Components& components)
{
    components.tbSubj.setDatabase(&components.database);
    components.tbSubj.setTableName("SUBJEKT");
    // The check reads only the name, so a driver may fetch only that column.
    components.tbSubj.setColumnsRead({"Naziv"});

    // The register is a file of its own, not a table of the connection.
    components.tbPodjetje.setDatabase(nullptr);
    components.tbPodjetje.setTableName("c:\\Podjetje");
    components.tbPodjetje.addStringField("Podjetje", 30);
    components.tbPodjetje.addStringField("DataBase", 255);
}

} // namespace kontrola::check
