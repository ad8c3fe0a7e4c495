/*
 * Draws a PointChart in a Qt chart. Show keeps a copy for Shown, clears the old series and axes,
 * builds the two axes from the data, then adds one line or scatter series for each PointSeries and
 * attaches it to both axes. Every series forwards its clicks as PointClicked.
 */
#include "analysis/PointChartView.h"

#include "analysis/AnalysisChartView.h"
#include "browser/QtText.h"

#include <QCategoryAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QColor ToColor(Rgb c) { return QColor(c.R, c.G, c.B); }

// Both triangle kinds draw the same upward triangle. Diamond, the default, is the rotated
// rectangle.
QScatterSeries::MarkerShape ShapeOf(MarkerShape shape) {
    switch (shape) {
    case MarkerShape::Rectangle: return QScatterSeries::MarkerShapeRectangle;
    case MarkerShape::Circle: return QScatterSeries::MarkerShapeCircle;
    case MarkerShape::Triangle:
    case MarkerShape::DownTriangle: return QScatterSeries::MarkerShapeTriangle;
    default: return QScatterSeries::MarkerShapeRotatedRectangle;
    }
}

// The span of the points along one axis, widened so that no point sits on
// the frame.
std::pair<double, double> Span(const PointChart& data, double LabelledPoint::*coordinate) {
    // The member pointer picks X or Y. For points from 10 to 30 the pad is 1, giving {9, 31]. For
    // a single value 5 the pad is max(1, 0.25)=1, giving {4, 6}. With no points the span is {0,
    // 1}.
    bool any = false;
    double lo = 0, hi = 0;
    for (const PointSeries& s : data.Series)
        for (const LabelledPoint& p : s.Points) {
            lo = any ? std::min(lo, p.*coordinate) : p.*coordinate;
            hi = any ? std::max(hi, p.*coordinate) : p.*coordinate;
            any = true;
        }
    if (!any) return {0, 1};
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::abs(hi) * 0.05);
    return {lo - pad, hi + pad};
}

}  // namespace

PointChartView::PointChartView(QWidget* parent) : NumberedChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->setLocalizeNumbers(true);
    chart()->setMargins(QMargins(5, 5, 5, 5));
    chart()->legend()->setAlignment(Qt::AlignRight);
    QFont title = chart()->titleFont();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 1);
    chart()->setTitleFont(title);
}

// removeAllSeries deletes the series, but removeAxis only hands the axis back, so each axis is
// deleted here to avoid leaving it orphaned on every Show.
void PointChartView::Clear() {
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
}

void PointChartView::Show(const PointChart& data) {
    data_ = data;
    // Clears before building, so a repeated Show replaces the chart instead of stacking series.
    Clear();
    QChart* c = chart();
    c->setTitle(Q(data.Title));
    c->legend()->setVisible(data.Legend);
    QAbstractAxis* x = BottomAxis(data);
    QAbstractAxis* y = LeftAxis(data);
    // The axes must be in the chart before a series can attach to them, and the series must be
    // added before attachAxis.
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    for (const PointSeries& s : data.Series) {
        QAbstractSeries* series = MakeSeries(s);
        c->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        // Legend markers exist only once the series is in the chart. An untitled series keeps its
        // marker hidden.
        for (QLegendMarker* m : c->legend()->markers(series)) m->setVisible(!s.Title.empty());
    }
}

// The points' labels name the positions (test numbers, periods); a chart
// without labels counts plain positions.
QAbstractAxis* PointChartView::BottomAxis(const PointChart& data) {
    // An explicit BottomRange takes priority. Otherwise the padded span of the X values is used.
    const auto [lo, hi] = data.BottomRange ? std::pair{data.BottomRange->Min, data.BottomRange->Max}
                                           : Span(data, &LabelledPoint::X);
    std::vector<const LabelledPoint*> labelled;
    for (const PointSeries& s : data.Series)
        for (const LabelledPoint& p : s.Points)
            if (!p.Label.empty()) labelled.push_back(&p);
    if (labelled.empty()) {
        auto* axis = new QValueAxis;
        axis->setTitleText(Q(data.BottomAxisTitle));
        ApplyTicks(*axis, TicksFor(lo, hi, 0));  // positions count whole
        return axis;
    }
    std::sort(labelled.begin(), labelled.end(), [](auto* a, auto* b) { return a->X < b->X; });
    auto* axis = new QCategoryAxis;
    axis->setTitleText(Q(data.BottomAxisTitle));
    // The range reaches at least half a position past the outer labels. For labels at 1 to 5 the
    // padded span is 0.8 to 5.2, which widens to 0.5 to 5.5.
    axis->setRange(std::min(lo, labelled.front()->X - 0.5), std::max(hi, labelled.back()->X + 0.5));
    axis->setStartValue(axis->min());
    if (data.VerticalLabels) axis->setLabelsAngle(-90);
    std::vector<Position> positions;
    double last = axis->min();
    for (const LabelledPoint* p : labelled) {
        // Points that share an X keep a single label. The sort is not stable, so that label may
        // come from any of them. A label at or below the axis minimum is skipped too.
        if (p->X <= last) continue;  // one label per position
        positions.push_back({p->X, Q(p->Label)});
        last = p->X;
    }
    NamePositions(axis, std::move(positions), false);
    return axis;
}

QAbstractAxis* PointChartView::LeftAxis(const PointChart& data) {
    auto* axis = new QValueAxis;
    axis->setTitleText(Q(data.LeftAxisTitle));
    const auto [lo, hi] =
        data.LeftRange ? std::pair{data.LeftRange->Min, data.LeftRange->Max} : Span(data, &LabelledPoint::Y);
    // Ticks are rounded to the quantity's own decimals, unlike the bottom axis, which counts whole
    // positions.
    ApplyTicks(*axis, TicksFor(lo, hi, data.LeftDecimals));
    axis->setMinorTickCount(data.LeftMinorTicks);
    return axis;
}

QAbstractSeries* PointChartView::MakeSeries(const PointSeries& s) {
    QXYSeries* series = nullptr;
    if (s.Line) {
        auto* line = new QLineSeries;
        // A line series is drawn with a pen two pixels wide. Its points appear only when Markers
        // is set.
        line->setPen(QPen(ToColor(s.Colour), 2));
        line->setPointsVisible(s.Markers);
        series = line;
    } else {
        auto* scatter = new QScatterSeries;
        scatter->setMarkerShape(ShapeOf(s.Shape));
        scatter->setMarkerSize(10);
        // Markers are filled with Fill when it is set and with Colour otherwise. The border is
        // always Colour.
        scatter->setColor(ToColor(s.Fill.value_or(s.Colour)));
        scatter->setBorderColor(ToColor(s.Colour));
        series = scatter;
    }
    series->setName(Q(s.Title));
    for (const LabelledPoint& p : s.Points) series->append(p.X, p.Y);
    // Points of their own colour (the comparison's classes).
    if (!s.Line && !s.Fill)
        for (int i = 0; i < int(s.Points.size()); ++i)
            series->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, ToColor(s.Points[i].Colour));
    if (s.Marks) {
        series->setPointLabelsVisible(true);
        // "@yPoint" writes the raw y value. Turning clipping off keeps marks near the frame
        // visible.
        series->setPointLabelsFormat(s.MarkText.empty() ? QString("@yPoint") : Q(s.MarkText));
        series->setPointLabelsClipping(false);
    }
    // The signal carries no point or series, so a receiver learns only that some point was
    // clicked.
    connect(series, &QXYSeries::clicked, this, &PointChartView::PointClicked);
    return series;
}
