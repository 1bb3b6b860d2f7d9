#pragma once
#include "engine/EngineConfig.h"

#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

// The alias registry as one reading of the engine's configuration found it.
// An operation (alias discovery, one kind detection, a listing) takes one
// reading and asks it everything, so the file is read and parsed once per
// operation and each question costs no more than its answer.
class AliasRegistry {
public:
    explicit AliasRegistry(EngineConfig config) : config_(std::move(config)) {}

    // Every configured alias, in the configuration's order.
    std::vector<std::string> aliasNames() const;
    // The alias's parameters but TYPE, as NAME=VALUE lines in order, names
    // in upper case; Error for a name that is no alias.
    std::vector<std::string> aliasParams(std::string_view alias) const;
    // The alias's driver name (STANDARD, INTRBASE, MSSQL, ...);
    // Error "Invalid alias name X" for a name that is no alias.
    std::string driverName(std::string_view alias) const;

    const EngineConfig& config() const { return config_; }

private:
    EngineConfig config_;
};

// The alias registry of the engine's default session. Nothing is kept
// between operations: an edited configuration counts from the next one.
class Session {
public:
    // One reading of the configuration, for one operation.
    AliasRegistry read() const;

    // The same questions, each on a reading of its own.
    std::vector<std::string> aliasNames() const { return read().aliasNames(); }
    std::vector<std::string> aliasParams(std::string_view alias) const { return read().aliasParams(alias); }
    std::string driverName(std::string_view alias) const { return read().driverName(alias); }
};

} // namespace kontrola::engine
