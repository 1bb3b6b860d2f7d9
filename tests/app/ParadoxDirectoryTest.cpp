#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

namespace kontrola::apptest {
namespace {

namespace fs = std::filesystem;

enum class Choice {
    None,            // the user touches neither the list nor the drive box
    OpenInList,      // double-clicks the subdirectory Izbrano in the list
    ChooseDrive,     // chooses drive D (its current directory is its root)
    OpenThenRepick,  // opens Izbrano, then picks the alias again
};

struct DirectoryCase {
    const char* alias;
    Choice choice;
    const char* read;  // the first name of the one repeat the report shows
};

std::ostream& operator<<(std::ostream& out, const DirectoryCase& c)
{
    return out << c.alias << " choice " << static_cast<int>(c.choice);
}

// Four different SUBJEKT.DB tables, each with one repeat that names it: the
// aliases' own PATH C:\Own, the working directory the program starts in, a
// subdirectory Izbrano of the directories the list may show, and drive D's
// root. The preferred alias is an Interbase one, so the check runs only
// after the user picked a Paradox alias in the box.
class ParadoxDirectoryTest : public WindowFixture, public ::testing::WithParamInterface<DirectoryCase> {
protected:
    ParadoxDirectoryTest()
    {
        writeSubjekt(onDrive('c', "Own/SUBJEKT.DB"), {"Lastno", "LASTNO"});
        writeSubjekt(onDrive('c', "Own/Izbrano/SUBJEKT.DB"), {"Izbrano", "IZBRANO"});
        writeSubjekt(startDirectory() / "SUBJEKT.DB", {"Tuje", "TUJE"});
        writeSubjekt(startDirectory() / "Izbrano/SUBJEKT.DB", {"Izbrano", "IZBRANO"});
        writeSubjekt(onDrive('d', "SUBJEKT.DB"), {"Pogon", "POGON"});
        writeEngineConfig(interbaseAlias("IBZorvak", "/x/zorvak.fdb")
            + "[alias Standard]\nTYPE = STANDARD\nPATH = C:\\Own\n\n"
              "[alias Mixed]\nTYPE = STANDARD\nPATH = C:\\Own\nDEFAULT DRIVER = Paradox\n\n"
              "[alias Lower]\nTYPE = STANDARD\npath = C:\\Own\ndefault driver = PARADOX\n\n"
              "[alias Exact]\nTYPE = STANDARD\nPATH = C:\\Own\nDEFAULT DRIVER = PARADOX\n\n"
              "[alias NoPath]\nTYPE = STANDARD\nDEFAULT DRIVER = PARADOX\n\n");
        openWindow();
        QApplication::setActiveWindow(window.get());
    }

    // Picks an entry from the alias box's drop-down list with the mouse.
    void pickAlias(const QString& entry)
    {
        window->Zorvak->showPopup();
        QApplication::processEvents();
        QAbstractItemView* list = window->Zorvak->view();
        const int row = window->Zorvak->findText(entry);
        ASSERT_GE(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QApplication::processEvents();
    }

    // Double-clicks the entry Izbrano under the directory the list shows.
    void openIzbrano()
    {
        QTreeWidgetItem* current = window->DirZorvak->currentItem();
        ASSERT_NE(current, nullptr);
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < current->childCount(); ++i)
            if (current->child(i)->text(0) == QStringLiteral("Izbrano"))
                item = current->child(i);
        ASSERT_NE(item, nullptr);
        const QPoint place = window->DirZorvak->visualItemRect(item).center();
        QTest::mouseClick(window->DirZorvak->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseDClick(window->DirZorvak->viewport(), Qt::LeftButton, {}, place);
    }

    void chooseDriveD()
    {
        window->DrvZorvak->showPopup();
        QApplication::processEvents();
        QAbstractItemView* list = window->DrvZorvak->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QApplication::processEvents();
    }
};

TEST_P(ParadoxDirectoryTest, TheCheckReadsTheAliasesPathUnlessTheUserChoseADirectory)
{
    const DirectoryCase& c = GetParam();
    const QString alias = QString::fromUtf8(c.alias);
    pickAlias(alias);
    ASSERT_EQ(window->fDatabase->itemIndex(), 2);
    ASSERT_TRUE(window->DirZorvak->isVisible());
    switch (c.choice) {
    case Choice::None:
        break;
    case Choice::OpenInList:
        openIzbrano();
        break;
    case Choice::ChooseDrive:
        chooseDriveD();
        ASSERT_EQ(window->DirZorvak->directory(), fs::canonical(onDrive('d')));
        break;
    case Choice::OpenThenRepick:
        openIzbrano();
        pickAlias(alias);
        break;
    }
    QTest::mouseClick(window->bKontrola, Qt::LeftButton);
    EXPECT_TRUE(boxes.empty()) << boxTexts().join("|").toStdString();
    const QString first = QString::fromUtf8(c.read);
    EXPECT_EQ(memoLines(), QStringList{first + " <---> " + first.toUpper()});
}

INSTANTIATE_TEST_SUITE_P(AliasForms, ParadoxDirectoryTest, ::testing::Values(
    // No "DEFAULT DRIVER=PARADOX" line: the list stays at the working directory.
    DirectoryCase{"Standard", Choice::None, "Lastno"},
    DirectoryCase{"Standard", Choice::OpenInList, "Izbrano"},
    DirectoryCase{"Standard", Choice::ChooseDrive, "Pogon"},
    DirectoryCase{"Standard", Choice::OpenThenRepick, "Lastno"},
    // The line in mixed case is no Paradox line: the list stays too.
    DirectoryCase{"Mixed", Choice::None, "Lastno"},
    DirectoryCase{"Mixed", Choice::OpenInList, "Izbrano"},
    DirectoryCase{"Mixed", Choice::ChooseDrive, "Pogon"},
    DirectoryCase{"Mixed", Choice::OpenThenRepick, "Lastno"},
    // Parameter names written in lower case.
    DirectoryCase{"Lower", Choice::None, "Lastno"},
    DirectoryCase{"Lower", Choice::OpenInList, "Izbrano"},
    DirectoryCase{"Lower", Choice::ChooseDrive, "Pogon"},
    DirectoryCase{"Lower", Choice::OpenThenRepick, "Lastno"},
    // The list follows the alias.
    DirectoryCase{"Exact", Choice::None, "Lastno"},
    DirectoryCase{"Exact", Choice::OpenInList, "Izbrano"},
    DirectoryCase{"Exact", Choice::ChooseDrive, "Pogon"},
    DirectoryCase{"Exact", Choice::OpenThenRepick, "Lastno"},
    // No PATH: the directory the list shows, chosen or not.
    DirectoryCase{"NoPath", Choice::None, "Tuje"},
    DirectoryCase{"NoPath", Choice::OpenInList, "Izbrano"},
    DirectoryCase{"NoPath", Choice::ChooseDrive, "Pogon"},
    DirectoryCase{"NoPath", Choice::OpenThenRepick, "Izbrano"}));

} // namespace
} // namespace kontrola::apptest
