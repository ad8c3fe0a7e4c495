/*
 * Paints the browser's item pictures on transparent square pixmaps, every shape scaled by the side
 * length. Icon and Picture both go through Render, which picks the colour with Tint and lets Draw
 * paint the kind's shape, with DrawHead giving the person figure; SearchPicture paints its
 * magnifier on its own.
 */
#include "browser/BrowserIcons.h"

#include <QPainter>

#include <algorithm>
#include <QPainterPath>

namespace BrowserIcons {
namespace {

// The figure fills an s-sized square below top: a round head centred 0.17·s down, over a body
// closed by two quadratic curves; s=32 puts the head's centre 5.44 down.
void DrawHead(QPainter& p, double cx, double top, double s, const QColor& c) {
    p.setBrush(c);
    p.drawEllipse(QPointF(cx, top + 0.17 * s), 0.15 * s, 0.15 * s);
    QPainterPath body;
    body.moveTo(cx - 0.28 * s, top + 0.75 * s);
    body.quadTo(cx - 0.28 * s, top + 0.36 * s, cx, top + 0.36 * s);
    body.quadTo(cx + 0.28 * s, top + 0.36 * s, cx + 0.28 * s, top + 0.75 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// The pen scales as s/16 but never below one pixel: 16 gives 1.0, 32 gives 2.0. Kinds other than
// 0, 1 and 2, negative ones included, draw the sheet.
void Draw(QPainter& p, int kind, int s, const QColor& base) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(base.darker(160), std::max(1.0, s / 16.0)));
    switch (kind) {
    case 0: {  // a cylinder
        const QRectF top(0.15 * s, 0.1 * s, 0.7 * s, 0.22 * s);
        p.setBrush(base);
        p.drawRect(QRectF(0.15 * s, 0.21 * s, 0.7 * s, 0.58 * s));
        p.drawEllipse(QRectF(0.15 * s, 0.68 * s, 0.7 * s, 0.22 * s));
        // The unoutlined rectangle hides the bottom ellipse's upper arc, leaving its lower arc as
        // the base.
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(0.16 * s, 0.5 * s, 0.68 * s, 0.29 * s));
        p.setPen(QPen(base.darker(160), std::max(1.0, s / 16.0)));
        p.setBrush(base.lighter(130));
        p.drawEllipse(top);
        break;
    }
    case 1:  // two persons
        DrawHead(p, 0.36 * s, 0.12 * s, 0.8 * s, base.lighter(120));
        DrawHead(p, 0.62 * s, 0.22 * s, 0.8 * s, base);
        break;
    case 2:  // one person
        DrawHead(p, 0.5 * s, 0.1 * s, 1.0 * s, base);
        break;
    default: {  // a sheet with a small chart
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.2 * s, 0.08 * s, 0.6 * s, 0.84 * s));
        p.setBrush(base);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(0.3 * s, 0.55 * s, 0.1 * s, 0.27 * s));
        p.drawRect(QRectF(0.45 * s, 0.35 * s, 0.1 * s, 0.47 * s));
        p.drawRect(QRectF(0.6 * s, 0.45 * s, 0.1 * s, 0.37 * s));
        break;
    }
    }
}

// A container takes the warm tint whatever the kind; otherwise the kind is clamped, so -1 gets the
// first colour.
QColor Tint(int kind, bool container) {
    if (container) return QColor(0xE0, 0x8A, 0x2C);
    static const QColor kinds[] = {QColor(0x5A, 0x7D, 0xB5), QColor(0x3C, 0x9A, 0x5F), QColor(0x2F, 0x6F, 0xC0),
                                   QColor(0x8A, 0x5C, 0xB8)};
    return kinds[std::clamp(kind, 0, 3)];
}

QPixmap Render(int kind, int size, bool container) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    Draw(p, kind, size, Tint(kind, container));
    return pm;
}

}  // namespace

QIcon Icon(int kind, bool container) {
    QIcon icon;
    icon.addPixmap(Render(kind, 16, container));
    icon.addPixmap(Render(kind, 32, container));
    return icon;
}

// Kind -2 takes the container tint and, like any unknown kind, the sheet.
QPixmap Picture(int kind, int size) { return Render(kind, size, kind == -2); }

QPixmap SearchPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), size / 10.0));
    p.setBrush(QColor(0xCF, 0xE3, 0xF7));
    p.drawEllipse(QRectF(0.12 * size, 0.12 * size, 0.5 * size, 0.5 * size));
    p.drawLine(QPointF(0.55 * size, 0.55 * size), QPointF(0.88 * size, 0.88 * size));
    return pm;
}

}  // namespace BrowserIcons
