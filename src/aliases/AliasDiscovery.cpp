#include "aliases/AliasDiscovery.h"

#include "aliases/AliasScan.h"
#include "engine/ParamLine.h"

namespace kontrola::aliases {

using engine::DatabaseKind;

DatabaseKind kindOfDriver(std::string_view driverName)
{
    if (driverName == "MSSQL")
        return DatabaseKind::MsSql;
    if (driverName == "INTRBASE")
        return DatabaseKind::Interbase;
    return DatabaseKind::Paradox;
}

void discoverAliases(const engine::Session& session, AliasWindow& window)
{
    // One reading of the configuration serves the whole discovery.
    const engine::AliasRegistry registry = session.read();
    const auto names = registry.aliasNames();
    AliasScan preferred;
    for (const auto& name : names) {
        // Every alias's lines are read, and before its name is listed, so an
        // alias that cannot be read stops the list there.
        const auto lines = registry.aliasParams(name);
        if (engine::asciiUpper(name) == "IBZORVAK")
            preferred = scanAliasLines(lines);
        window.addAlias(name);
    }
    if (preferred.found && preferred.paradox && !preferred.dataPath.empty())
        window.setDirectory(preferred.dataPath);
    if (preferred.found)
        window.setAliasText(std::string(preferredAliasText));
    if (preferred.paradox)
        window.setKind(DatabaseKind::Paradox);
    // After the Paradox pre-setting on purpose: a server line wins.
    if (preferred.server)
        window.setKind(DatabaseKind::Interbase);
}

void detectAliasKind(const engine::Session& session, AliasWindow& window, std::string_view aliasName)
{
    const engine::AliasRegistry registry = session.read();
    const std::string driverName = registry.driverName(aliasName);
    window.setKind(kindOfDriver(driverName));
    // A directory chosen for the alias detected before belongs to that one.
    window.forgetDirectoryChoice();
    // The lines of the alias the box names; every caller passes that text.
    const AliasScan scan = scanAliasLines(registry.aliasParams(window.aliasText()));
    if (scan.paradox && !scan.dataPath.empty())
        window.setDirectory(scan.dataPath);
    window.setDirectoryControlsVisible(window.kind() == DatabaseKind::Paradox);
}

} // namespace kontrola::aliases
