#include "engine/Session.h"

#include "engine/EngineConfig.h"
#include "engine/Error.h"

namespace kontrola::engine {

namespace {

const AliasConfig& requireAlias(const EngineConfig& config, std::string_view alias)
{
    if (const AliasConfig* found = config.findAlias(alias))
        return *found;
    throw Error("Invalid alias name " + std::string(alias));
}

} // namespace

std::vector<std::string> Session::aliasNames() const
{
    const EngineConfig config = EngineConfig::load();
    std::vector<std::string> names;
    names.reserve(config.aliases().size());
    for (const auto& alias : config.aliases())
        names.push_back(alias.name);
    return names;
}

std::vector<std::string> Session::aliasParams(std::string_view alias) const
{
    const EngineConfig config = EngineConfig::load();
    const AliasConfig* found = config.findAlias(alias);
    if (!found)
        throw Error("The alias " + std::string(alias) + " is not defined in the engine configuration "
            + config.file().string());
    std::vector<std::string> lines;
    lines.reserve(found->params.size());
    for (const auto& param : found->params)
        lines.push_back(param.name + "=" + param.value);
    return lines;
}

std::string Session::driverName(std::string_view alias) const
{
    const EngineConfig config = EngineConfig::load();
    return requireAlias(config, alias).driverName;
}

} // namespace kontrola::engine
