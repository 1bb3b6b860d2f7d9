#include "engine/paradox/ParadoxConnection.h"

#include "engine/Error.h"
#include "engine/ParamLine.h"
#include "engine/PathResolver.h"
#include "engine/paradox/ParadoxKeyFields.h"

namespace kontrola::engine {

ParadoxConnection::ParadoxConnection(std::filesystem::path directory, ParadoxOpenOptions options)
    : directory_(std::move(directory)), options_(options)
{
}

std::unique_ptr<Cursor> ParadoxConnection::openTable(const TableRequest& request)
{
    std::string fileName = request.tableName;
    const bool hasExtension = fileName.size() >= 3 && equalsIgnoreAsciiCase(fileName.substr(fileName.size() - 3), ".DB");
    if (!hasExtension)
        fileName += ".DB";
    const auto file = findInDirectory(directory_, fileName);
    if (!file)
        throw Error("Table " + request.tableName + " does not exist in directory " + directory_.string()
                    + " (no file " + fileName + ")");
    auto cursor = openParadoxTable(*file, options_);
    return request.primaryKey ? withParadoxKey(std::move(cursor), *file) : std::move(cursor);
}

} // namespace kontrola::engine
