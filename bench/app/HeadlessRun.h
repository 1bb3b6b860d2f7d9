#pragma once
#include "check/CheckWindow.h"
#include "check/Components.h"
#include "check/Report.h"
#include "engine/Database.h"
#include "engine/Table.h"

#include <string>
#include <vector>

// The check run without a window: the components set up as the window sets
// them, a fixed alias and kind, and the report lines kept in memory.
class HeadlessRun : public kontrola::check::CheckWindow, public kontrola::check::Report {
public:
    HeadlessRun(std::string alias, std::string directory);

    // One check run as the check button starts it.
    void run();
    const std::vector<std::string>& lines() const { return lines_; }

    std::string aliasText() const override { return alias_; }
    kontrola::engine::DatabaseKind kind() const override { return kontrola::engine::DatabaseKind::Paradox; }
    std::string directory() const override { return directory_; }
    // The folder given is the one to check, as if chosen in the list.
    bool directoryChosen() const override { return true; }
    bool allCompanies() const override { return false; }
    void offerAllCompanies() override {}
    void repaint() override {}
    void clear() override { lines_.clear(); }
    void add(const kontrola::check::Repeat& repeat) override { lines_.push_back(kontrola::check::reportLine(repeat)); }

private:
    std::string alias_;
    std::string directory_;
    kontrola::engine::Database database_;
    kontrola::engine::Table tbSubj_{"tbSubj"};
    kontrola::engine::Table tbPodjetje_{"tbPodjetje"};
    std::vector<std::string> lines_;
};
