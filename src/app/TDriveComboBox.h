#pragma once
#include "app/DriveTable.h"

#include <QComboBox>

#include <filesystem>
#include <vector>

namespace kontrola::app {

class TDirectoryListBox;

// The drive box: the mapped drives and the file-system root. Choosing a drive
// moves the linked directory list to the current directory of that drive;
// when the list moves to another drive, the box shows it. Each drive keeps
// its current directory, starting at its root.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    TDriveComboBox(const DriveTable& drives, QWidget* parent);

    // Links the directory list (DirList) and shows the drive it is on.
    void setDirList(TDirectoryListBox* list);
    // The index of the drive shown.
    int drive() const { return currentIndex(); }
    // The current directory of a drive.
    const std::filesystem::path& driveDirectory(int drive) const;
    // Chooses a drive as the user does (failures are reported at the event boundary).
    void chooseDrive(int drive);

private:
    void follow(const std::filesystem::path& directory);

    const DriveTable& drives_;
    std::vector<std::filesystem::path> current_;
    TDirectoryListBox* dirList_ = nullptr;
};

} // namespace kontrola::app
