#pragma once
#include "aliases/AliasWindow.h"
#include "app/DriveTable.h"
#include "check/CheckWindow.h"

namespace kontrola::app {

class TMain;

// The main window's state as alias discovery, kind detection and the check
// run see it, read from and written to its controls.
class WindowState : public aliases::AliasWindow, public check::CheckWindow {
public:
    WindowState(TMain& window, const DriveTable& drives) : window_(window), drives_(drives) {}

    void addAlias(const std::string& name) override;
    std::string aliasText() const override;
    void setAliasText(const std::string& text) override;
    engine::DatabaseKind kind() const override;
    void setKind(engine::DatabaseKind kind) override;
    void setDirectory(const std::string& dataPath) override;
    void setDirectoryControlsVisible(bool visible) override;
    void forgetDirectoryChoice() override { directoryChosen_ = false; }

    std::string directory() const override;
    bool directoryChosen() const override { return directoryChosen_; }
    // The user moved the directory list (opened a directory, chose a drive).
    void noteDirectoryChosen() { directoryChosen_ = true; }
    bool allCompanies() const override;
    void offerAllCompanies() override;
    void repaint() override;

private:
    TMain& window_;
    const DriveTable& drives_;
    bool directoryChosen_ = false;
};

} // namespace kontrola::app
