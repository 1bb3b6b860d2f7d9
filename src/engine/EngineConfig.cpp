#include "engine/EngineConfig.h"

#include "engine/EngineConfigParser.h"

#include <cstdlib>

namespace kontrola::engine {

std::filesystem::path EngineConfig::locate()
{
    if (const char* explicitFile = std::getenv("KONTROLA_ENGINE_CONFIG"); explicitFile && *explicitFile)
        return explicitFile;
    std::filesystem::path userDir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        userDir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        userDir = std::filesystem::path(home) / ".config";
    if (!userDir.empty()) {
        auto userFile = userDir / "kontrola" / "engine.ini";
        std::error_code ec;
        if (std::filesystem::exists(userFile, ec))
            return userFile;
    }
    return "/etc/kontrola/engine.ini";
}

EngineConfig EngineConfig::load()
{
    return loadFrom(locate());
}

EngineConfig EngineConfig::loadFrom(const std::filesystem::path& file)
{
    return EngineConfigParser(file).parse();
}

const AliasConfig* EngineConfig::findAlias(std::string_view name) const
{
    for (const auto& alias : aliases_)
        if (equalsIgnoreAsciiCase(alias.name, name))
            return &alias;
    return nullptr;
}

} // namespace kontrola::engine
