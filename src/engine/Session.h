#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

// The alias registry of the engine's default session. Every call reads the
// configuration afresh.
class Session {
public:
    // Every configured alias, in the configuration's order.
    std::vector<std::string> aliasNames() const;
    // The alias's parameters but TYPE, as NAME=VALUE lines, in order.
    std::vector<std::string> aliasParams(std::string_view alias) const;
    // The alias's driver name (STANDARD, INTRBASE, MSSQL, ...);
    // Error "Invalid alias name X" for a name that is no alias.
    std::string driverName(std::string_view alias) const;
};

} // namespace kontrola::engine
