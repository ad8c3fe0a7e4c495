#pragma once
// The chart of the history view: the tests' line with its average, or the
// five segment series, drawn from one HistoryChart. Marked tests show red,
// the others blue; a click on a point reports the point's index.
#include "analysis/HistoryCharts.h"
#include "analysis/NumberedChartView.h"

class QLineSeries;
class QScatterSeries;

class HistoryChartView : public NumberedChartView {
    Q_OBJECT
public:
    explicit HistoryChartView(QWidget* parent = nullptr);

    // At most what a chart `columns` pixels wide can show of the tests' line
    // (a printed chart); 0, as in the view whose points are clicked, draws
    // every point. Takes effect with the next Show.
    void SetColumns(int columns) { columns_ = columns; }
    void Show(const HistoryChart& data);
    const HistoryChart& Shown() const { return data_; }
    // Marks the points of the tests `first` to `last` (list positions); -1 marks none.
    void MarkTests(int first, int last);
    // The indexes of the red points, in order.
    std::vector<int> MarkedPoints() const { return marked_; }

    QLineSeries* Tests() const { return tests_; }
    QLineSeries* Average() const { return average_; }

signals:
    void PointClicked(int index, bool shift);

private:
    void Clear();
    void ShowTests(const HistoryChart& data);
    void ShowSegments(const HistoryChart& data);
    void OnClicked(const QPointF& point);

    HistoryChart data_;
    QLineSeries* tests_ = nullptr;
    QLineSeries* average_ = nullptr;
    QScatterSeries* markedSeries_ = nullptr;
    std::vector<int> marked_;
    int columns_ = 0;
};
