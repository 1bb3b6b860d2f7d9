#pragma once
#include "check/CheckWindow.h"

#include <string>

namespace kontrola::checktest {

// The window state a check run reads, held in plain fields, recording what
// the run asks of the window.
class RecordingWindow : public check::CheckWindow {
public:
    std::string aliasText() const override { return alias; }
    engine::DatabaseKind kind() const override { return databaseKind; }
    std::string directory() const override { return dataDirectory; }
    bool directoryChosen() const override { return directoryIsChoice; }
    bool allCompanies() const override { return allCompaniesShown && allCompaniesTicked; }
    void offerAllCompanies() override
    {
        allCompaniesShown = true;
        allCompaniesTicked = true;
    }
    void repaint() override { ++repaints; }

    std::string alias = "IBZorvak";
    engine::DatabaseKind databaseKind = engine::DatabaseKind::Interbase;
    std::string dataDirectory;
    // Whether dataDirectory stands for the user's choice in the list.
    bool directoryIsChoice = false;
    bool allCompaniesShown = false;
    bool allCompaniesTicked = false;
    int repaints = 0;
};

} // namespace kontrola::checktest
