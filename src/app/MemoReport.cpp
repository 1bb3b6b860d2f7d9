#include "app/MemoReport.h"

#include "app/TMemo.h"

namespace kontrola::app {

void MemoReport::clear()
{
    memo_->clearLines();
}

void MemoReport::add(const check::Repeat& repeat)
{
    memo_->appendLine(QString::fromStdString(check::reportLine(repeat)));
}

} // namespace kontrola::app
