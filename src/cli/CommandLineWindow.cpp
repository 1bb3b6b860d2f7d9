#include "cli/CommandLineWindow.h"

#include "aliases/AliasDiscovery.h"
#include "engine/EngineConfig.h"
#include "engine/Error.h"
#include "engine/PathResolver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kontrola::cli {

CommandLineWindow::CommandLineWindow()
    : aliasText_(aliases::preferredAliasText), directory_(std::filesystem::current_path().string())
{
}

void CommandLineWindow::addAlias(const std::string& name)
{
    aliases_.insert(std::upper_bound(aliases_.begin(), aliases_.end(), name), name);
}

void CommandLineWindow::setDirectory(const std::string& dataPath)
{
    // Only the user's choice moves the working directory (chooseDirectory):
    // the alias's own directory is read through its PATH anyway.
    const auto directory = engine::resolveDirectory(dataPath, engine::EngineConfig::load().drives());
    directory_ = std::filesystem::absolute(directory).lexically_normal().string();
}

void CommandLineWindow::chooseDirectory(const std::string& dataPath)
{
    setDirectory(dataPath);
    // An engine configuration named relative to where the program started
    // stays the same file after the move (it is read again at each connect).
    if (const char* config = std::getenv("KONTROLA_ENGINE_CONFIG"); config && *config && *config != '/')
        ::setenv("KONTROLA_ENGINE_CONFIG", std::filesystem::absolute(config).c_str(), 1);
    if (::chdir(directory_.c_str()) != 0)
        throw engine::Error("Cannot change to the directory " + dataPath + ": " + std::strerror(errno));
    directoryChosen_ = true;
}

void CommandLineWindow::offerAllCompanies()
{
    allCompaniesOffered_ = true;
    allCompanies_ = true;
}

void CommandLineWindow::repaint()
{
    if (onRepaint_)
        onRepaint_();
}

} // namespace kontrola::cli
