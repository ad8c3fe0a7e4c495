/*
 * Sets the cursors of attached chart views: a magnifier over the plot area, and a closed hand
 * while the right button is held there. The single instance filters each view's viewport events
 * into the ChartMouse methods, which share moving_. The hand is an application override cursor,
 * pushed and popped only through SetMoving.
 */
#include "analysis/CChartCursors.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// A magnifying glass whose hot spot is the centre of the lens.
QCursor Magnifier() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The wider white strokes lie under the black ones and leave a white rim, so the glass shows
    // on both dark and light backgrounds.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    p.drawLine(QPointF(10.5, 10.5), QPointF(17, 17));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(6.5, 6.5), 5, 5);
    p.drawLine(QPointF(10.5, 10.5), QPointF(17, 17));
    return QCursor(pixmap, 6, 6);
}

}  // namespace

CChartCursors::CChartCursors() : zoom_(Magnifier()), move_(Qt::ClosedHandCursor) {}

CChartCursors& CChartCursors::Instance() {
    static CChartCursors* instance = new CChartCursors;  // lives as long as the program
    return *instance;
}

void CChartCursors::Attach(QChartView* chart) {
    // Without tracking, the viewport reports moves only while a button is held.
    chart->viewport()->setMouseTracking(true);
    chart->viewport()->installEventFilter(this);
    // The filter is given the viewport, not the view; this property leads it back to the view.
    chart->viewport()->setProperty("analysisChart", QVariant::fromValue<QObject*>(chart));
}

bool CChartCursors::eventFilter(QObject* watched, QEvent* event) {
    auto* chart = qobject_cast<QChartView*>(watched->property("analysisChart").value<QObject*>());
    if (!chart) return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseMove: ChartMouseMove(chart, mouse->position().toPoint()); break;
    case QEvent::MouseButtonPress: ChartMouseDown(mouse->button()); break;
    case QEvent::MouseButtonRelease: ChartMouseUp(chart); break;
    default: break;
    }
    // Never consumes the event, so the view still receives it.
    return false;
}

// The plot area counts with its edges.
void CChartCursors::ChartMouseMove(QChartView* chart, const QPoint& pos) {
    const QRectF plot = chart->chart()->plotArea();
    const bool inside = pos.x() >= plot.left() && pos.x() <= plot.right() && pos.y() >= plot.top() &&
                        pos.y() <= plot.bottom();
    if (!inside) {
        SetMoving(false);
        chart->viewport()->unsetCursor();
    } else if (!moving_) {
        chart->viewport()->setCursor(zoom_);
    }
}

void CChartCursors::ChartMouseDown(Qt::MouseButton button) {
    // Only the right button starts the hand; other buttons leave the cursor as it is.
    if (button == Qt::RightButton) SetMoving(true);
}

void CChartCursors::ChartMouseUp(QChartView* chart) {
    SetMoving(false);
    chart->viewport()->setCursor(zoom_);
}

void CChartCursors::SetMoving(bool moving) {
    // Override cursors stack, so this guard keeps each set matched by exactly one restore.
    if (moving == moving_) return;
    moving_ = moving;
    if (moving)
        QApplication::setOverrideCursor(move_);
    else
        QApplication::restoreOverrideCursor();
}
