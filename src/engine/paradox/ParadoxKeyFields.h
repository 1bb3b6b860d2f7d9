#pragma once
#include "engine/Cursor.h"

#include <filesystem>
#include <memory>

namespace kontrola::engine {

// The cursor over `file` with its primary key: the keyed fields its header
// declares (a keyed table's first fields, as many as the header says), none
// for an unkeyed table. Error naming the file when the count does not fit
// the fields.
std::unique_ptr<Cursor> withParadoxKey(std::unique_ptr<Cursor> cursor, const std::filesystem::path& file);

} // namespace kontrola::engine
