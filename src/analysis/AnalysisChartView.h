#pragma once
// A chart of the analysis views: draws one ChartData, replacing what it showed
// before. Animations are off so that a grab or a report shows the final state.
#include "analysis/AxisTicks.h"
#include "analysis/ChartData.h"

#include <QChartView>

class QValueAxis;

// The set-up every chart of the analysis views shares.
void PrepareAnalysisChart(QChartView& view);
// Removes every series and axis, for the next chart.
void ClearAnalysisChart(QChart& chart);
// Sets a value axis to its ticks, each labelled with the ticks' decimals.
void ApplyTicks(QValueAxis& axis, const AxisTicks& ticks);

class AnalysisChartView : public QChartView {
    Q_OBJECT
public:
    explicit AnalysisChartView(QWidget* parent = nullptr);

    void Show(const ChartData& data);
    const ChartData& Shown() const { return data_; }

private:
    void Clear();
    void ShowBands(const ChartData& data);
    void ShowPie(const ChartData& data);
    void ShowBmi(const ChartData& data);
    void ShowSegmental(const ChartData& data);

    ChartData data_;
};
