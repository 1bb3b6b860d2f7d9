#pragma once
#include "aliases/AliasWindow.h"

#include <functional>
#include <string>
#include <vector>

// The window state as plain values, starting as the window is designed:
// text "IBZorvak", kind Interbase, both directory controls shown. Moving the
// directory resolves the data path through the engine's drive mapping, as the
// directory list does.
class RecordingAliasWindow : public kontrola::aliases::AliasWindow {
public:
    explicit RecordingAliasWindow(std::string startDirectory);

    void addAlias(const std::string& name) override;
    std::string aliasText() const override { return text; }
    void setAliasText(const std::string& value) override { text = value; }
    kontrola::engine::DatabaseKind kind() const override { return kindValue; }
    void setKind(kontrola::engine::DatabaseKind value) override { kindValue = value; }
    void setDirectory(const std::string& dataPath) override;
    void setDirectoryControlsVisible(bool visible) override { controlsVisible = visible; }
    void forgetDirectoryChoice() override { directoryChosen = false; }

    std::vector<std::string> items;
    std::string text = "IBZorvak";
    kontrola::engine::DatabaseKind kindValue = kontrola::engine::DatabaseKind::Interbase;
    std::string directory;
    bool controlsVisible = true;
    bool directoryChosen = false;
    std::vector<std::string> directoryRequests;
    // Runs after each alias is listed (lets a test change the engine meanwhile).
    std::function<void(const std::string&)> afterAdd;
};
