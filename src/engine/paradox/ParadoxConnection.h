#pragma once
#include "engine/Driver.h"
#include "engine/paradox/ParadoxDriver.h"

#include <filesystem>
#include <string>

namespace kontrola::engine {

// A STANDARD alias opened: a directory of Paradox tables.
class ParadoxConnection : public Connection {
public:
    ParadoxConnection(std::string aliasName, std::filesystem::path directory, ParadoxOpenOptions options);
    // Opens NAME.DB (a name already ending in ".DB" is taken as it is), found
    // ignoring case; a failure to open names the alias and the directory.
    std::unique_ptr<Cursor> openTable(const TableRequest& request) override;

private:
    std::string aliasName_;
    std::filesystem::path directory_;
    ParadoxOpenOptions options_;
};

} // namespace kontrola::engine
