#include "app/TMemo.h"

#include <QTextBlock>
#include <QTextDocument>

namespace kontrola::app {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Tab moves on to the next control; it is not typed into the report.
    setTabChangesFocus(true);
}

QStringList TMemo::lines() const
{
    QStringList result;
    if (document()->isEmpty())
        return result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result.push_back(block.text());
    return result;
}

int TMemo::lineCount() const
{
    return document()->isEmpty() ? 0 : document()->blockCount();
}

void TMemo::clearLines()
{
    clear();
}

void TMemo::appendLine(const QString& line)
{
    appendPlainText(line);
}

} // namespace kontrola::app
