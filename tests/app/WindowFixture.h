#pragma once
#include "TempDir.h"
#include "app/FMain.h"

namespace kontrola::apptest { using app::TMain; }

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::apptest {

// An error box as the boundary built it, and the window as it stood then.
struct CapturedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    bool windowVisible = false;   // whether the main window was showing
    int kind = -1;                // the selected item of fDatabase
    QString aliasText;            // the text of Zorvak
    QStringList report;           // the lines of mError
};

using Names = std::vector<std::optional<std::string>>;

// SUBJEKT.DB as old installations hold it: a code, Naziv (alpha 60), a town;
// Windows-1250 text.
void writeSubjekt(const std::filesystem::path& file, const Names& names);
// The company register: Podjetje, DataBase (of the given sizes) and a note.
void writeRegister(const std::filesystem::path& file,
    const std::vector<std::pair<std::string, std::string>>& companies,
    int podjetjeSize = 30, int databaseSize = 255);

// A temporary installation for one test: an engine configuration with drives
// C and D mapped to folders of it, its own settings folder, a working
// directory "start" inside it, and every error box captured.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    // Writes the configuration: [drives] C and D, [engine] CODE PAGE 1250,
    // then the alias sections given.
    void writeEngineConfig(const std::string& aliases, const std::string& extraDrives = "");
    // <tmp>/<letter>/<relative>, with backslashes taken as folder separators.
    std::filesystem::path onDrive(char letter, const std::string& relative = "") const;
    std::filesystem::path startDirectory() const { return temp / "start"; }

    // A Paradox alias section: TYPE STANDARD, PATH, DEFAULT DRIVER=PARADOX.
    static std::string paradoxAlias(const std::string& name, const std::string& path);
    // An Interbase alias section naming a database file (embedded) or host:file.
    static std::string interbaseAlias(const std::string& name, const std::string& serverName);

    // Creates the window (its start-up runs) and shows it.
    TMain& openWindow();
    QStringList boxTexts() const;
    QStringList memoLines() const { return window->mError->lines(); }

    testing::TempDir temp;
    std::unique_ptr<testing::ScopedEnv> configEnv;
    testing::ScopedEnv settingsEnv;
    std::unique_ptr<TMain> window;
    std::vector<CapturedBox> boxes;

private:
    std::filesystem::path savedWorkingDirectory_;
};

} // namespace kontrola::apptest
