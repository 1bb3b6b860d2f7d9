#pragma once
#include <QPlainTextEdit>
#include <QStringList>

namespace kontrola::app {

// The report memo: plain text the user may edit, lines wrapped at the
// widget's width, no scroll bars, a single border.
//
// Lines appended while an event runs are gathered and written into the text
// in one piece before anything else happens (before the next event, before a
// repaint, before the lines are read): line by line, the text document costs
// about 150 microseconds a line, in one piece under 5.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    // The line list: one entry per paragraph (a wrapped line stays one line).
    QStringList lines();
    int lineCount();
    void clearLines();
    // Adds a line at the end; the text ends up with the caret after it.
    void appendLine(const QString& line);
    // Writes the gathered lines into the text now.
    void flush();

private:
    QString pending_;
    bool hasPending_ = false;
    bool flushQueued_ = false;
};

} // namespace kontrola::app
