#pragma once
#include <QComboBox>

namespace kontrola::app {

// An editable drop-down whose list entries stay sorted (ignoring case). It
// signals change() after every edit of its text by the user (typed or deleted
// character, paste, cut) and after every pick from the list, once the text
// reads the pick; never for a text or an entry the program sets.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent);

    // Adds an entry at its sorted place; the text stays as it was.
    void addSorted(const QString& entry);
    QStringList entries() const;

    QString text() const { return currentText(); }
    // Sets the text only: no change() and no pick.
    void setText(const QString& text);

signals:
    void change();
};

} // namespace kontrola::app
