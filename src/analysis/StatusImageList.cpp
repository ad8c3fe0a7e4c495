#include "analysis/StatusImageList.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

// Draws the status ball for an index from 0 to 7 as a 16-pixel pixmap. The fill is a radial
// gradient from a lightened centre towards the upper left to the plain colour, with a darker
// outline.
QIcon StatusIcon(int index) {
    static const QColor kBalls[] = {QColor(0, 0, 255),   QColor(120, 170, 255), QColor(140, 230, 140),
                                    QColor(0, 160, 0),   QColor(240, 220, 0),   QColor(255, 140, 0),
                                    QColor(220, 0, 0),   QColor(0, 0, 0)};
    // Any index outside the table, -1 included, gets an empty icon, so callers may pass kNoStatus
    // straight through.
    if (index < 0 || index > 7) return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 6), 9);
    shine.setColorAt(0, kBalls[index].lighter(170));
    shine.setColorAt(1, kBalls[index]);
    p.setBrush(shine);
    p.setPen(kBalls[index].darker(140));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return QIcon(pixmap);
}
