/*
 * Implements the test window's listing and directory moves.
 */
#include "RecordingAliasWindow.h"

#include "engine/EngineConfig.h"
#include "engine/PathResolver.h"

RecordingAliasWindow::RecordingAliasWindow(std::string startDirectory) : directory(std::move(startDirectory)) {}

void RecordingAliasWindow::addAlias(const std::string& name)
{
    items.push_back(name);
    // The hook is optional; when set, it sees the name already listed.
    if (afterAdd)
        afterAdd(name);
}

void RecordingAliasWindow::setDirectory(const std::string& dataPath)
{
    // Recorded before resolving, so a request that throws is still counted.
    directoryRequests.push_back(dataPath);
    const auto config = kontrola::engine::EngineConfig::load();
    directory = kontrola::engine::resolveDirectory(dataPath, config.drives()).string();
}
