#pragma once
#include "aliases/AliasWindow.h"
#include "check/CheckWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace kontrola::cli {

// The window state the alias detection and the check run read and write,
// held as plain values: there is no window on the command line.
class CommandLineWindow final : public aliases::AliasWindow, public check::CheckWindow {
public:
    // Starts as the window does: alias text "IBZorvak", kind Interbase, the
    // working directory, single-database mode.
    CommandLineWindow();

    void addAlias(const std::string& name) override;
    const std::vector<std::string>& aliases() const { return aliases_; }

    std::string aliasText() const override { return aliasText_; }
    void setAliasText(const std::string& text) override { aliasText_ = text; }
    engine::DatabaseKind kind() const override { return kind_; }
    void setKind(engine::DatabaseKind kind) override { kind_ = kind; }

    // Resolves the data path through the engine's drive mapping; Error when
    // it is no directory that can be entered.
    void setDirectory(const std::string& dataPath) override;
    std::string directory() const override { return directory_; }
    void setDirectoryControlsVisible(bool visible) override { directoryControlsVisible_ = visible; }
    bool directoryControlsVisible() const { return directoryControlsVisible_; }
    // --directory: the user's choice, as opening a directory in the window's
    // list. It also becomes the working directory, as there, so that an alias
    // naming no PATH reads it too.
    void chooseDirectory(const std::string& dataPath);
    bool directoryChosen() const override { return directoryChosen_; }
    void forgetDirectoryChoice() override { directoryChosen_ = false; }

    bool allCompanies() const override { return allCompanies_; }
    void setAllCompanies(bool allCompanies) { allCompanies_ = allCompanies; }
    void offerAllCompanies() override;
    bool allCompaniesOffered() const { return allCompaniesOffered_; }

    // Called before each company of an all-companies run.
    void repaint() override;
    void onRepaint(std::function<void()> listener) { onRepaint_ = std::move(listener); }

private:
    std::vector<std::string> aliases_;
    std::string aliasText_;
    engine::DatabaseKind kind_ = engine::DatabaseKind::Interbase;
    std::string directory_;
    bool directoryControlsVisible_ = true;
    bool directoryChosen_ = false;
    bool allCompanies_ = false;
    bool allCompaniesOffered_ = false;
    std::function<void()> onRepaint_;
};

} // namespace kontrola::cli
