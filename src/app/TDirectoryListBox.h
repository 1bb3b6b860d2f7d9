#pragma once
#include "app/DriveTable.h"

#include <QTreeWidget>

#include <filesystem>
#include <vector>

namespace kontrola::app {

// The directory list: the path from the drive's root down to the current
// directory, then the current directory's subdirectories. A double-click or
// Enter on an entry opens it. Every directory the list moves to becomes the
// program's working directory.
class TDirectoryListBox : public QTreeWidget {
    Q_OBJECT
public:
    TDirectoryListBox(const DriveTable& drives, QWidget* parent);

    const std::filesystem::path& directory() const { return directory_; }
    // Moves the list to a local directory and makes it the working directory.
    // engine::Error when it cannot be entered; the list then stays where it was.
    void setDirectory(const std::filesystem::path& directory);
    // Moves the list as the user's choice: setDirectory, then `chosen`.
    void choose(const std::filesystem::path& directory);

    // The directories the entries stand for, top to bottom.
    std::vector<std::filesystem::path> entries() const;
    // Opens the entry at `row` as a double-click does (failures are reported
    // at the event boundary).
    void openEntry(int row);

signals:
    void directoryChanged(const std::filesystem::path& directory);
    // The user moved the list: opened an entry, or chose a drive in the
    // linked drive box. Not when the program sets the directory.
    void chosen(const std::filesystem::path& directory);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Nothing folds: the entries show by indentation alone, with no branch marks.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void fill();
    void open(QTreeWidgetItem* item);
    static std::filesystem::path pathOf(const QTreeWidgetItem* item);

    const DriveTable& drives_;
    std::filesystem::path directory_;
};

} // namespace kontrola::app
