#pragma once
// A chart whose bottom axis names numbered positions (test numbers, periods).
// It carries as many of the names as its width has room for, chosen again
// whenever the chart is resized: a chart of thousands of tests lays out a few
// dozen labels, not one per test, and tells every test apart where few are.
#include <QChartView>
#include <QPointer>

#include <vector>

class QCategoryAxis;

class NumberedChartView : public QChartView {
    Q_OBJECT
public:
    using QChartView::QChartView;

protected:
    struct Position {
        double At = 0;
        QString Name;
    };
    // Hands the axis its positions, in order. `centred`: where every name
    // fits, each stands in the middle of its position's unit-wide category
    // (the axis's grid lines run between the points); else, and always
    // without it, each stands on its position.
    void NamePositions(QCategoryAxis* axis, std::vector<Position> positions, bool centred);
    void resizeEvent(QResizeEvent* event) override;

private:
    int Room() const;
    void Relabel();

    QPointer<QCategoryAxis> axis_;
    std::vector<Position> positions_;
    QString widest_;  // the longest name, by which the room is measured
    bool centred_ = false;
    int room_ = -1;
};
