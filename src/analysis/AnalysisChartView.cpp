/*
 * Draws the analysis charts on a Qt Charts view. Show copies the data, clears the old series and
 * axes, sets the title and legend, then picks one of four builders by the chart kind. Each builder
 * creates its axes and series with new and hands them to the chart through addAxis and addSeries,
 * so the chart holds them until the next Clear. Clear removes and deletes every series and deletes
 * every axis. An area series takes its line series as children, so they go with it. The free
 * functions take any chart view or chart.
 */
#include "analysis/AnalysisChartView.h"

#include "analysis/ViewText.h"
#include "platform/StringTable.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace {

QColor ToColor(Rgb c) { return QColor(c.R, c.G, c.B); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The axis belongs to no one until a builder adds it with addAxis; every axis made here is added.
QValueAxis* ValueAxis(const std::string& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(Q(title));
    return axis;
}

// The series is added before attachAxis, and each builder adds both axes to the chart before
// calling this.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Markers exist only once the series is on the chart, so this runs after Attach.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* m : chart->legend()->markers(series)) m->setVisible(false);
}

// An area between two lines. The area series does not take the lines it is
// given; as its children they go with it when the chart is cleared.
QAreaSeries* Area(QLineSeries* upper, QLineSeries* lower) {
    auto* area = new QAreaSeries(upper, lower);
    upper->setParent(area);
    // With no lower line the area reaches down to zero.
    if (lower) lower->setParent(area);
    return area;
}

// A rectangle from (x0, y0) to (x1, y1) as an area series.
QAreaSeries* Rectangle(double x0, double x1, double y0, double y1) {
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    // Both lines span the same x values, so the fill is the box; with x0 greater than x1 the same
    // box is drawn.
    upper->append(x0, y1);
    upper->append(x1, y1);
    lower->append(x0, y0);
    lower->append(x1, y0);
    return Area(upper, lower);
}

}  // namespace

// Sets the look that Show keeps from chart to chart; Show and ShowBmi change only the legend's
// alignment and visibility.
void PrepareAnalysisChart(QChartView& view) {
    view.setRenderHint(QPainter::Antialiasing);
    QChart* chart = view.chart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setLocalizeNumbers(true);
    chart->setMargins(QMargins(5, 5, 5, 5));
    QFont title = chart->titleFont();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 1);
    chart->setTitleFont(title);
}

// Ticks start at Min and repeat every Step; with Decimals 1 the label format becomes "%.1f".
void ApplyTicks(QValueAxis& axis, const AxisTicks& ticks) {
    axis.setRange(ticks.Min, ticks.Max);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(ticks.Min);
    axis.setTickInterval(ticks.Step);
    axis.setLabelFormat(QStringLiteral("%.%1f").arg(ticks.Decimals));
}

// removeAllSeries deletes the series, and with each area its child lines; removeAxis hands the
// axis back, so it is deleted here.
void ClearAnalysisChart(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

AnalysisChartView::AnalysisChartView(QWidget* parent) : QChartView(parent) { PrepareAnalysisChart(*this); }

void AnalysisChartView::Clear() { ClearAnalysisChart(*chart()); }

void AnalysisChartView::Show(const ChartData& data) {
    data_ = data;
    Clear();
    chart()->setTitle(Q(data.Title));
    // Set again on every call because ShowBmi moves the legend to the right.
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->legend()->setVisible(data.Kind != ChartKind::Segmental);
    switch (data.Kind) {
    case ChartKind::Bands: ShowBands(data); break;
    case ChartKind::Pie: ShowPie(data); break;
    case ChartKind::Bmi: ShowBmi(data); break;
    case ChartKind::Segmental: ShowSegmental(data); break;
    // A chart of no kind keeps only its title.
    case ChartKind::None: break;
    }
}

// The bands are named on the left axis, one row each; the value axis runs
// across all bands and the test's value.
void AnalysisChartView::ShowBands(const ChartData& data) {
    QChart* c = chart();
    auto* x = ValueAxis(data.BottomAxisTitle);
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    y->setGridLineVisible(false);
    double lo = 0, hi = 0;
    bool first = true;
    // The range starts from the first band rather than zero; with no bands lo and hi stay 0 and so
    // include 0.
    for (const ChartBand& b : data.Bands) {
        const double from = std::min(b.Start, b.End), to = std::max(b.Start, b.End);
        lo = first ? from : std::min(lo, from);
        hi = first ? to : std::max(hi, to);
        first = false;
    }
    for (const ChartPoint& p : data.TestLine) {
        lo = std::min(lo, p.X);
        hi = std::max(hi, p.X);
    }
    // A 3 % margin on each side: bands over 10 to 40 give pad 0.9 and a range of 9.1 to 40.9
    // before applyNiceNumbers rounds it.
    const double pad = (hi - lo) * 0.03;
    x->setRange(lo - pad, hi + pad);
    x->applyNiceNumbers();
    y->setStartValue(-5);
    // Ten units per band: three bands give -5 to 25, and no bands still give -5 to 5.
    y->setRange(-5, 10.0 * std::max<size_t>(data.Bands.size(), 1) - 5);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    for (const ChartBand& b : data.Bands) {
        // Each bar is 5 thick around its Level; Start and End may come in either order.
        QAreaSeries* bar = Rectangle(b.Start, b.End, b.Level - 2.5, b.Level + 2.5);
        bar->setName(Q(b.Label));
        bar->setColor(ToColor(b.Colour));
        bar->setBorderColor(ToColor(b.Colour).darker(130));
        Attach(c, bar, x, y);
        HideFromLegend(c, bar);  // named on the axis
        // A category runs from the previous boundary, first the start value -5, up to Level + 5,
        // so a band at Level 0 gets the row -5 to 5 and its label is centred on its bar.
        y->append(Q(b.Label), b.Level + 5);
    }
    // The test's value is drawn only with exactly two points, and the legend reads the first
    // point's X.
    if (data.TestLine.size() == 2) {
        auto* line = new QLineSeries;
        line->setPen(QPen(Qt::black, 3));
        line->setPointsVisible(true);
        for (const ChartPoint& p : data.TestLine) line->append(p.X, p.Y);
        // The legend reads the test's value.
        line->setName(Q(platform::LoadStr(7080) + ": " + OneDecimal(data.TestLine.front().X)));
        Attach(c, line, x, y);
    }
}

void AnalysisChartView::ShowPie(const ChartData& data) {
    auto* pie = new QPieSeries;
    pie->setPieSize(0.7);
    // Starts at 135 degrees and runs a full circle.
    pie->setPieStartAngle(135);
    pie->setPieEndAngle(135 + 360);
    double total = 0;
    for (const PieSlice& s : data.Slices) total += s.Value;
    QPieSlice* biggest = nullptr;
    for (const PieSlice& s : data.Slices) {
        QPieSlice* slice = pie->append(Q(s.Label), s.Value);
        slice->setColor(ToColor(s.Colour));
        slice->setLabelVisible(true);
        // Inside its slice the label stays on the chart however small it is
        // drawn; outside, the exploded slice's label fell off the edge.
        slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        slice->setLabelColor(qGray(ToColor(s.Colour).rgb()) < 150 ? Qt::white : Qt::black);  // legible on its slice
        QFont bold = slice->labelFont();
        bold.setBold(true);
        slice->setLabelFont(bold);
        // The slice shows its share, and the legend gets name and mass: values 30 and 10 read 75.0
        // % and 25.0 %.
        slice->setLabel(Q(OneDecimal(s.Value / total * 100) + " %"));
        // The comparison is strict, so among equal largest slices the first one is exploded.
        if (!biggest || s.Value > biggest->value()) biggest = slice;
    }
    if (biggest) {
        biggest->setExploded(true);
        biggest->setExplodeDistanceFactor(0.1);
    }
    chart()->addSeries(pie);
    // The legend names each slice with its mass.
    const auto markers = chart()->legend()->markers(pie);
    // Markers come in the order the slices were appended; both counts bound the loop.
    for (int i = 0; i < markers.size() && i < int(data.Slices.size()); ++i)
        markers[i]->setLabel(Q(data.Slices[i].Label + "  " + OneDecimal(data.Slices[i].Value)));
}

void AnalysisChartView::ShowBmi(const ChartData& data) {
    QChart* c = chart();
    auto* x = ValueAxis(data.BottomAxisTitle);
    auto* y = ValueAxis(data.LeftAxisTitle);
    // Without a given range an axis keeps the range it has by default.
    if (data.BottomRange) x->setRange(data.BottomRange->Min, data.BottomRange->Max);
    if (data.LeftRange) y->setRange(data.LeftRange->Min, data.LeftRange->Max);
    for (QValueAxis* axis : {x, y}) {
        // Ticks every 10 cm and 10 kg, on the dotted grid.
        axis->setGridLineVisible(false);
        axis->setTickType(QValueAxis::TicksDynamic);
        // Anchored at 0, the ticks fall on multiples of 10 whatever the range.
        axis->setTickAnchor(0);
        axis->setTickInterval(10);
        axis->setLabelFormat("%.0f");
    }
    // Seven entries do not fit below the chart.
    c->legend()->setAlignment(Qt::AlignRight);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    // Stacked: each area lies on the top of the ones before it.
    QLineSeries* below = nullptr;
    // top holds the running sum at each point, sized by the first area; a longer later area is cut
    // to that length. Example: Y values 18.5 then 6.5 at one point give areas from 0 to 18.5 and
    // from 18.5 to 25.
    std::vector<double> top(data.Areas.empty() ? 0 : data.Areas[0].Points.size(), 0.0);
    for (const StackedArea& a : data.Areas) {
        auto* upper = new QLineSeries;
        // The first area has no lower line and so fills down to zero; each later one gets a new
        // lower line along the previous tops, since each line becomes a child of its own area.
        QLineSeries* lower = below ? new QLineSeries : nullptr;
        for (size_t i = 0; i < a.Points.size() && i < top.size(); ++i) {
            if (lower) lower->append(a.Points[i].X, top[i]);
            top[i] += a.Points[i].Y;
            upper->append(a.Points[i].X, top[i]);
        }
        auto* area = Area(upper, lower);
        area->setName(Q(a.Title));
        area->setColor(ToColor(a.Colour));
        area->setBorderColor(ToColor(a.Colour));
        Attach(c, area, x, y);
        // below only marks that the next area needs a lower line.
        below = upper;
    }
    // Dotted lines drawn as series, kept out of the legend.
    for (const ChartLine& l : data.GridLines) {
        auto* line = new QLineSeries;
        line->setPen(QPen(Qt::black, 1, Qt::DotLine));
        line->append(l.From.X, l.From.Y);
        line->append(l.To.X, l.To.Y);
        Attach(c, line, x, y);
        HideFromLegend(c, line);
    }
    if (data.TestPoint) {
        auto* point = new QScatterSeries;
        point->setName(Q(data.TestPointTitle));
        point->setColor(Qt::black);
        point->setBorderColor(Qt::white);
        point->setMarkerSize(10);
        point->append(data.TestPoint->X, data.TestPoint->Y);
        Attach(c, point, x, y);
    }
}

void AnalysisChartView::ShowSegmental(const ChartData& data) {
    QChart* c = chart();
    auto* set = new QBarSet(Q(data.BarSeriesTitle));
    auto* x = new QBarCategoryAxis;
    double hi = 0;
    // One set holds every bar, so the set ends with the last bar's colour, and every bar is drawn
    // in it.
    for (const ChartBar& b : data.Bars) {
        *set << b.Value;
        x->append(Q(b.Label));
        hi = std::max(hi, b.Value);
        set->setColor(ToColor(b.Colour));
    }
    set->setBorderColor(QColor(90, 160, 100));
    auto* bars = new QBarSeries;
    bars->append(set);
    bars->setLabelsVisible(true);
    bars->setLabelsFormat("@value");
    bars->setLabelsPrecision(4);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    set->setLabelColor(Qt::black);
    auto* y = ValueAxis(data.LeftAxisTitle);
    // 15 % room above the tallest bar for the labels outside the bar ends: a tallest bar of 20
    // gives 0 to 23 before the nice numbers; all zero or negative values give 0 to 1.
    y->setRange(0, hi > 0 ? hi * 1.15 : 1);
    y->applyNiceNumbers();
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    Attach(c, bars, x, y);
}
