#pragma once
// A chart whose bottom axis names numbered positions (test numbers, periods).
// It carries as many of the names as its plot area has room for, chosen
// again whenever the plot area changes width: a chart of thousands of tests
// lays out a few dozen labels, not one per test, tells every test apart where
// few are, and never shows a label cut short.
#include <QChartView>
#include <QPointer>

#include <vector>

class QCategoryAxis;

class NumberedChartView : public QChartView {
    Q_OBJECT
public:
    explicit NumberedChartView(QWidget* parent = nullptr);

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
    bool Fits(std::size_t step, double plotWidth) const;
    void Relabel();

    QPointer<QCategoryAxis> axis_;
    std::vector<Position> positions_;
    bool centred_ = false;
    std::size_t step_ = 0;  // every step_-th position is named; 0: none chosen yet
};
