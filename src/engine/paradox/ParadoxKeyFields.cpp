#include "engine/paradox/ParadoxKeyFields.h"

#include "engine/Error.h"
#include "engine/KeyedCursor.h"
#include "engine/paradox/ParadoxHeader.h"
#include "engine/paradox/ParadoxSource.h"

namespace kontrola::engine {

std::unique_ptr<Cursor> withParadoxKey(std::unique_ptr<Cursor> cursor, const std::filesystem::path& file)
{
    // The header again, not the records: a few hundred bytes.
    const ParadoxSource source = ParadoxSource::openFile(file);
    const ParadoxHeader header = ParadoxHeader::read(source);
    // A keyed table whose header counts no key fields has no key to give,
    // as a table that is not keyed: positions alone.
    if (header.fileType != 0 || header.keyFields == 0)
        return cursor;
    const auto& fields = cursor->fields();
    if (header.keyFields < 1 || static_cast<std::size_t>(header.keyFields) > fields.size())
        throw Error("Paradox table " + source.name() + ": the header declares " + std::to_string(header.keyFields)
            + " key fields of " + std::to_string(fields.size()));
    std::vector<std::string> names;
    for (int i = 0; i < header.keyFields; ++i)
        names.push_back(fields[static_cast<std::size_t>(i)].name);
    return withKeyColumns(std::move(cursor), names, file.filename().string());
}

} // namespace kontrola::engine
