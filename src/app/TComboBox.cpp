#include "app/TComboBox.h"

#include <QLineEdit>

namespace kontrola::app {

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Enter must not add the typed text to the list, and nothing may complete
    // the text behind the user's back: every typed character is its own text.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setDuplicatesEnabled(true);
    setMaxVisibleItems(8);
    // Leaving the box (or Enter) would otherwise replace a text that matches
    // an entry ignoring case with that entry and count as a pick.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit change(); });
    // Activation comes after the pick has been written into the text.
    connect(this, &QComboBox::activated, this, [this] { emit change(); });
}

void TComboBox::addSorted(const QString& entry)
{
    int at = 0;
    const QString key = entry.toCaseFolded();
    while (at < count() && QString::localeAwareCompare(itemText(at).toCaseFolded(), key) <= 0)
        ++at;
    const QString kept = currentText();
    // An empty box would make its first entry current and show it.
    const QSignalBlocker blocker(this);
    insertItem(at, entry);
    setCurrentIndex(-1);
    setEditText(kept);
}

QStringList TComboBox::entries() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result.push_back(itemText(i));
    return result;
}

void TComboBox::setText(const QString& newText)
{
    const QSignalBlocker blocker(this);
    setEditText(newText);
}

} // namespace kontrola::app
