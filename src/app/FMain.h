#pragma once
#include "app/DriveTable.h"
#include "app/MemoReport.h"
#include "app/TComboBox.h"
#include "app/TDirectoryListBox.h"
#include "app/TDriveComboBox.h"
#include "app/TMemo.h"
#include "app/TPanel.h"
#include "app/TRadioGroup.h"
#include "app/TStringField.h"
#include "app/WindowState.h"
#include "check/Components.h"
#include "engine/Database.h"
#include "engine/Table.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>

namespace kontrola::app {

// The one window of the program: the alias box, the detected database kind,
// the Paradox data directory, the all-companies mode, the check button and
// the report. It owns all fifteen components; the controls are its children.
class TMain : public QWidget {
    Q_OBJECT
public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The components, in this order.
    engine::Table tbSubj;
    TMemo* mError = nullptr;
    TPanel* pGlava = nullptr;
    QPushButton* bKontrola = nullptr;
    QLabel* Label4 = nullptr;
    TComboBox* Zorvak = nullptr;
    TDirectoryListBox* DirZorvak = nullptr;
    TDriveComboBox* DrvZorvak = nullptr;
    QCheckBox* lVsaPod = nullptr;
    TRadioGroup* fDatabase = nullptr;
    engine::Database Database;
    QPushButton* bKonec = nullptr;
    engine::Table tbPodjetje;
    TStringField tbPodjetjePodjetje;
    TStringField tbPodjetjeDataBase;

    // The check run: clears the report and checks one database or every
    // company of the register.
    void bKontrolaClick(QObject* Sender);
    // Closes the window, which ends the program.
    void bKonecClick(QObject* Sender);
    // Start-up: alias discovery, company register discovery, kind detection.
    void FormCreate(QObject* Sender);
    // The duplicate-name check over the database the connection points at.
    void Kontrola(const std::string& company);
    // Kind detection for an alias name.
    void GetZorvakAliasType(const std::string& aliasName);
    // The alias box's change: kind detection with its current text.
    void ZorvakChange(QObject* Sender);

    check::Components components();
    WindowState& state() { return state_; }

private:
    void createControls();
    void wireEvents();

    DriveTable drives_;
    WindowState state_;
    MemoReport report_;
};

// The main window, while it exists.
extern TMain* Main;

} // namespace kontrola::app
