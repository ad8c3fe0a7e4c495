#pragma once
// The cursors of the analysis charts: a magnifier over the plot area and a
// grabbing hand while the right button is held. One object serves every
// chart; it lives as long as the program.
#include <QCursor>
#include <QObject>

class QChartView;

class CChartCursors : public QObject {
    Q_OBJECT
public:
    static CChartCursors& Instance();
    void Attach(QChartView* chart);

    const QCursor& Zoom() const { return zoom_; }
    const QCursor& Move() const { return move_; }
    // True while the hand is shown (the right button is held).
    bool Moving() const { return moving_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CChartCursors();
    void ChartMouseMove(QChartView* chart, const QPoint& pos);
    void ChartMouseDown(Qt::MouseButton button);
    void ChartMouseUp(QChartView* chart);
    void SetMoving(bool moving);

    QCursor zoom_;
    QCursor move_;
    bool moving_ = false;
};
