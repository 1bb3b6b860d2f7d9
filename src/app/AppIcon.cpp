#include "app/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace kontrola::app {

QIcon appIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);

    // The table: a white sheet with a navy header and grey rows.
    painter.setPen(QColor(0, 0, 128));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 24, 26);
    painter.fillRect(2, 3, 23, 4, QColor(0, 0, 128));
    for (int row = 0; row < 5; ++row) {
        const QColor colour = (row == 1 || row == 3) ? QColor(255, 0, 0) : QColor(128, 128, 128);
        painter.fillRect(4, 10 + row * 4, 17, 2, colour);
    }

    // The glass over the repeats.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(14, 12, 11, 11);
    painter.setPen(QPen(QColor(128, 64, 0), 3));
    painter.drawLine(24, 23, 30, 29);
    painter.end();
    return QIcon(pixmap);
}

} // namespace kontrola::app
