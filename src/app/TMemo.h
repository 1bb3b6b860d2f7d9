#pragma once
#include <QPlainTextEdit>
#include <QStringList>

namespace kontrola::app {

// The report memo: plain text the user may edit, lines wrapped at the
// widget's width, no scroll bars, a single border.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    // The line list: one entry per paragraph (a wrapped line stays one line).
    QStringList lines() const;
    int lineCount() const;
    void clearLines();
    void appendLine(const QString& line);
};

} // namespace kontrola::app
