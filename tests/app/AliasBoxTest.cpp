/*
 * Drives the real alias box with keys and mouse and checks when it runs detection. Each user edit
 * or pick should emit one change and run one detection, while text set by the program should do
 * neither. An unknown name shows up as a recorded message box, and a found one as the kind index,
 * the directory and the visibility of its controls. Here kind index 0 goes with the Interbase
 * alias and 2 with the Paradox one.
 */
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

namespace kontrola::apptest {
namespace {

namespace fs = std::filesystem;

// Two aliases: the preferred Interbase one and a Paradox one on drive D.
class AliasBoxTest : public WindowFixture {
protected:
    // The folder and configuration are written before the window opens, so that it starts with
    // both aliases known. The window is then activated and the box focused, as the tests send keys
    // to its edit field.
    AliasBoxTest()
    {
        fs::create_directories(onDrive('d', "Data"));
        writeEngineConfig(interbaseAlias("IBZorvak", "/x/zorvak.fdb") + paradoxAlias("Par", "D:\\Data"));
        openWindow();
        EXPECT_TRUE(boxes.empty()) << boxTexts().join("|").toStdString();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        window->Zorvak->setFocus();
    }

    QLineEdit* edit() const { return window->Zorvak->lineEdit(); }

    // Picks an entry from the open drop-down list with the mouse.
    void pick(const QString& entry)
    {
        // The popup must be open and its events handled before the row's position is read, or the
        // click could miss the entry.
        window->Zorvak->showPopup();
        QApplication::processEvents();
        QAbstractItemView* list = window->Zorvak->view();
        const int row = window->Zorvak->findText(entry);
        ASSERT_GE(row, 0);
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        QApplication::processEvents();
    }
};

TEST_F(AliasBoxTest, TypingRunsDetectionAfterEveryCharacterWithOneBoxPerIntermediateText)
{
    // Clearing by program adds no message box, so the boxes counted below come from the typed
    // characters alone.
    window->Zorvak->setText(QString());
    QTest::keyClicks(edit(), "Par");

    // Three characters run three detections: "P" and "Pa" fail with a box each, and "Par" succeeds
    // silently.
    ASSERT_EQ(boxTexts(), (QStringList{"Invalid alias name P.", "Invalid alias name Pa."}));
    // The kind stayed as it was while the text named no alias, and the text
    // was the one typed so far.
    EXPECT_EQ(boxes[0].kind, 0);
    EXPECT_EQ(boxes[0].aliasText, QStringLiteral("P"));
    EXPECT_EQ(boxes[1].kind, 0);
    EXPECT_EQ(boxes[1].aliasText, QStringLiteral("Pa"));
    // The whole name is detected: Paradox, with its directory.
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Par"));
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    EXPECT_FALSE(window->DirZorvak->isHidden());
    EXPECT_EQ(window->DirZorvak->directory(), fs::canonical(onDrive('d', "Data")));

    // Deleting a character is an edit too; the text stays and typing goes on.
    QTest::keyClick(edit(), Qt::Key_Backspace);
    // Going back to "Pa" fails again, but the Paradox kind set by "Par" remains.
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Invalid alias name Pa."));
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    QTest::keyClicks(edit(), "r");
    // Two boxes from typing and one from the deletion; completing the name again adds none.
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Par"));
}

TEST_F(AliasBoxTest, PickingAnEntryRunsDetectionOnceWithThePickedName)
{
    QSignalSpy changes(window->Zorvak, &app::TComboBox::change);
    pick("Par");
    // Picking changes both the current entry and the text, yet must count as one change, or
    // detection would run twice.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(boxes.empty()) << boxTexts().join("|").toStdString();
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Par"));
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    EXPECT_FALSE(window->DirZorvak->isHidden());
    EXPECT_EQ(window->DirZorvak->directory(), fs::canonical(onDrive('d', "Data")));

    // Back to the server alias: the controls hide, the list keeps its directory.
    pick("IBZorvak");
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(window->fDatabase->itemIndex(), 0);
    EXPECT_TRUE(window->DirZorvak->isHidden());
    EXPECT_TRUE(window->DrvZorvak->isHidden());
    EXPECT_EQ(window->DirZorvak->directory(), fs::canonical(onDrive('d', "Data")));
}

TEST_F(AliasBoxTest, KeyboardPickFromTheClosedBoxIsAPickToo)
{
    // Neither alias gives index 1, so reaching 0 after the first key proves that detection ran,
    // even though the text already read IBZorvak.
    window->fDatabase->setItemIndex(1);
    QTest::keyClick(edit(), Qt::Key_Down);
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("IBZorvak"));
    EXPECT_EQ(window->fDatabase->itemIndex(), 0);
    QTest::keyClick(edit(), Qt::Key_Down);
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Par"));
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    EXPECT_FALSE(window->DrvZorvak->isHidden());
    EXPECT_TRUE(boxes.empty()) << boxTexts().join("|").toStdString();
}

TEST_F(AliasBoxTest, TextSetByTheProgramRunsNoDetectionAndEnterAddsNoEntry)
{
    QSignalSpy changes(window->Zorvak, &app::TComboBox::change);
    // Nobody is not an alias, so a detection set off by this call would leave a message box.
    window->state().setAliasText("Nobody");
    window->Zorvak->addSorted(QStringLiteral("Alfa"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Nobody"));
    EXPECT_TRUE(boxes.empty());

    QTest::keyClick(edit(), Qt::Key_Return);
    // Enter must not insert Nobody into the list. The entries also show that Alfa was sorted in
    // ahead of the others.
    EXPECT_EQ(window->Zorvak->entries(), (QStringList{"Alfa", "IBZorvak", "Par"}));
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("Nobody"));
}

TEST_F(AliasBoxTest, LeavingTheBoxKeepsTheTypedTextAndIsNoPick)
{
    // The box is emptied before the spy is attached, so only the three typed characters are
    // counted.
    window->Zorvak->setText(QString());
    QSignalSpy changes(window->Zorvak, &app::TComboBox::change);
    // Names an entry ignoring case; detection finds the alias by it.
    QTest::keyClicks(edit(), "par");
    ASSERT_EQ(changes.count(), 3);
    // Moving the focus and typing elsewhere must not replace "par" with the entry's spelling
    // "Par", nor count as a fourth change.
    window->mError->setFocus();
    QTest::keyClick(window->mError, Qt::Key_A);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(window->Zorvak->text(), QStringLiteral("par"));
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    EXPECT_EQ(boxTexts(), (QStringList{"Invalid alias name p.", "Invalid alias name pa."}));
}

TEST_F(AliasBoxTest, UserChoosingAKindByHandShowsOrHidesNothing)
{
    // Visibility follows the detected alias, not the kind buttons: choosing Paradox by hand leaves
    // the directory list hidden, as the Interbase alias had it.
    QTest::mouseClick(window->fDatabase->button(2), Qt::LeftButton);
    EXPECT_EQ(window->fDatabase->itemIndex(), 2);
    EXPECT_TRUE(window->DirZorvak->isHidden());
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace kontrola::apptest
