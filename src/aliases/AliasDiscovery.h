#pragma once
#include "aliases/AliasWindow.h"
#include "engine/Session.h"

#include <string_view>

namespace kontrola::aliases {

// The name of the preferred alias as the box shows it.
inline constexpr std::string_view preferredAliasText = "IBZorvak";

// Fills the alias box with every engine alias and pre-sets the window from
// the preferred alias (the one whose name reads IBZORVAK in upper case).
void discoverAliases(const engine::Session& session, AliasWindow& window);

// Selects the database kind from the alias's driver name, forgets the user's
// choice of directory, moves the directory list to a Paradox alias's data
// path, and shows the drive and directory controls for the Paradox kind only.
void detectAliasKind(const engine::Session& session, AliasWindow& window, std::string_view aliasName);

// The kind a driver name stands for: MSSQL and INTRBASE exactly, else Paradox.
engine::DatabaseKind kindOfDriver(std::string_view driverName);

} // namespace kontrola::aliases
