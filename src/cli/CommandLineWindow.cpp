#include "cli/CommandLineWindow.h"

#include "aliases/AliasDiscovery.h"
#include "engine/EngineConfig.h"
#include "engine/PathResolver.h"

#include <algorithm>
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
    // The check hands the directory to the connection itself, so the process
    // stays where it was started (relative paths of the caller keep working).
    const auto directory = engine::resolveDirectory(dataPath, engine::EngineConfig::load().drives());
    directory_ = std::filesystem::absolute(directory).lexically_normal().string();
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
