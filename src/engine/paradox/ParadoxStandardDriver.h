#pragma once
#include "engine/Driver.h"

namespace kontrola::engine {

// The STANDARD driver: an alias's PATH names a directory of Paradox tables.
class ParadoxStandardDriver : public Driver {
public:
    // Resolves PATH (Windows drive paths through the drive map, names matched
    // ignoring case; empty means the working directory) and takes CODE PAGE.
    std::unique_ptr<Connection> connect(const ConnectRequest& request) override;
};

} // namespace kontrola::engine
