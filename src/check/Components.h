#pragma once
#include "engine/Database.h"
#include "engine/Table.h"

namespace kontrola::check {

// The data components a check run works through, with the settings the
// window gives them: the connection "ZorvakData", tbSubj over SUBJEKT through
// it, and tbPodjetje over the company register file with its two string fields.
struct Components {
    engine::Database& database;
    engine::Table& tbSubj;
    engine::Table& tbPodjetje;
};

// Applies those settings to freshly made components.
void setUpComponents(const Components& components);

} // namespace kontrola::check
