#pragma once
// The chart of the comparison and group history views: draws one PointChart,
// replacing what it showed before. Animations are off so that a grab or a
// report shows the final state.
#include "analysis/NumberedChartView.h"
#include "analysis/PointChart.h"

class PointChartView : public NumberedChartView {
    Q_OBJECT
public:
    explicit PointChartView(QWidget* parent = nullptr);

    void Show(const PointChart& data);
    const PointChart& Shown() const { return data_; }

signals:
    // A point of any series was clicked.
    void PointClicked();

private:
    void Clear();
    QAbstractAxis* BottomAxis(const PointChart& data);
    QAbstractAxis* LeftAxis(const PointChart& data);
    QAbstractSeries* MakeSeries(const PointSeries& s);

    PointChart data_;
};
