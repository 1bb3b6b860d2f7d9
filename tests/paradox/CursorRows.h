#pragma once
#include "engine/Cursor.h"

#include <string>
#include <vector>

namespace kontrola::testing {

using Rows = std::vector<std::vector<std::string>>;

// Every remaining record of the cursor, each field as its text.
Rows readRows(engine::Cursor& cursor);

} // namespace kontrola::testing
