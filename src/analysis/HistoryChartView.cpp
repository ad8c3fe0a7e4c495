/*
 * Draws a HistoryChart with Qt Charts in one of two modes. Show keeps a copy of the data, clears
 * the chart, then builds either the tests' blue line with its average line and a red overlay
 * series, or up to five segment scatter series with distinct marker shapes. The overlay holds the
 * points chosen by MarkTests, and clicks on the line or the overlay pass through OnClicked, which
 * emits PointClicked. MarkTests reads the stored data and the overlay series, so it only marks
 * points after a Show in test mode.
 */
#include "analysis/HistoryChartView.h"

#include "analysis/AnalysisChartView.h"
#include "analysis/ChartThinning.h"
#include "analysis/ViewText.h"
#include "platform/StringTable.h"

#include <QCategoryAxis>
#include <QGuiApplication>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QColor ToColor(Rgb c) { return QColor(c.R, c.G, c.B); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

enum class MarkerShape { Rectangle, Circle, Triangle, DownTriangle, Diamond };

// A point's picture, as the chart draws it at every point of a series.
QImage Marker(MarkerShape shape, QColor fill, QColor border, int size = 9) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    const double s = size - 1, h = s / 2;
    switch (shape) {
    case MarkerShape::Rectangle: p.drawRect(QRectF(0.5, 0.5, s - 1, s - 1)); break;
    case MarkerShape::Circle: p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1)); break;
    case MarkerShape::Triangle: p.drawPolygon(QPolygonF({{h, 0.5}, {s - 0.5, s - 0.5}, {0.5, s - 0.5}})); break;
    case MarkerShape::DownTriangle: p.drawPolygon(QPolygonF({{0.5, 0.5}, {s - 0.5, 0.5}, {h, s - 0.5}})); break;
    case MarkerShape::Diamond: p.drawPolygon(QPolygonF({{h, 0}, {s, h}, {h, s}, {0, h}})); break;
    }
    return image;
}

// Only the legend entries are hidden; the series is still drawn.
void HideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* m : chart->legend()->markers(series)) m->setVisible(false);
}

// The axis of the test numbers; NamePositions labels it.
QCategoryAxis* NumberAxis(const std::string& title, double from, double to) {
    auto* axis = new QCategoryAxis;
    axis->setTitleText(Q(title));
    axis->setStartValue(from);
    axis->setRange(from, to);
    return axis;
}

QValueAxis* LeftAxis(const HistoryChart& data, double lo, double hi) {
    auto* axis = new QValueAxis;
    axis->setTitleText(Q(data.LeftAxisTitle));
    // An explicit range wins; otherwise the data span is padded by a tenth, or, when flat, by 5%
    // of |hi| but at least 1. For example, lo = hi = 20 gives 19 to 21, and lo 0.5 with hi 10.5
    // gives 0 to 11.5.
    if (data.LeftRange) {
        lo = data.LeftRange->Min;
        hi = data.LeftRange->Max;
    } else {
        const double pad = hi > lo ? (hi - lo) * 0.1 : std::max(std::abs(hi) * 0.05, 1.0);
        // Quantities that cannot be negative keep the axis at zero and above.
        lo = lo >= 0 ? std::max(0.0, lo - pad) : lo - pad;
        hi += pad;
    }
    ApplyTicks(*axis, TicksFor(lo, hi, data.LeftDecimals));
    axis->setMinorTickCount(data.MinorTicks);
    return axis;
}

}  // namespace

HistoryChartView::HistoryChartView(QWidget* parent) : NumberedChartView(parent) { PrepareAnalysisChart(*this); }

// Resets the stored series pointers, so the accessors and MarkTests see no series until the next
// Show.
void HistoryChartView::Clear() {
    ClearAnalysisChart(*chart());
    tests_ = average_ = nullptr;
    markedSeries_ = nullptr;
    marked_.clear();
}

void HistoryChartView::Show(const HistoryChart& data) {
    // Copied before Clear, which leaves data_ untouched, so Shown and MarkTests see the new data.
    data_ = data;
    Clear();
    chart()->setTitle(Q(data.Title));
    if (data.Segments.empty())
        ShowTests(data);
    else
        ShowSegments(data);
}

void HistoryChartView::ShowTests(const HistoryChart& data) {
    QChart* c = chart();
    // Each point sits at a whole x with half a unit on either side, so 3 points span -0.5 to 2.5;
    // with no points the axis still spans -0.5 to 0.5.
    const double right = std::max<double>(data.Points.size(), 1) - 0.5;
    auto* x = NumberAxis(data.BottomAxisTitle, -0.5, right);
    // An axis without categories misplaces its title: one empty category.
    std::vector<Position> numbers;
    if (data.Points.empty()) numbers.push_back({0, " "});
    // The first point seeds lo and hi; with no points they stay 0 and 1 for LeftAxis.
    double lo = 0, hi = 1;
    for (size_t i = 0; i < data.Points.size(); ++i) {
        const HistoryPoint& p = data.Points[i];
        numbers.push_back({p.X, Q(p.Label)});
        lo = i == 0 ? p.Y : std::min(lo, p.Y);
        hi = i == 0 ? p.Y : std::max(hi, p.Y);
    }
    NamePositions(x, std::move(numbers), true);
    auto* y = LeftAxis(data, lo, hi);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);

    tests_ = new QLineSeries;
    tests_->setName(Q(data.LeftAxisTitle));
    tests_->setPen(QPen(Qt::blue, 2));
    tests_->setLightMarker(Marker(MarkerShape::Diamond, Qt::blue, Qt::blue));
    tests_->setMarkerSize(9);
    tests_->setPointsVisible(true);
    // ColumnExtremes picks which points fit columns_; with columns_ at 0 every point is drawn, per
    // the header.
    for (const std::size_t i : ColumnExtremes(data.Points, -0.5, right, columns_))
        tests_->append(data.Points[i].X, data.Points[i].Y);
    average_ = new QLineSeries;
    average_->setPen(QPen(Qt::black, 1));
    // The average runs from x 0 to the last point, so it expects at least one point whenever an
    // average is given.
    if (data.Average) {
        average_->append(0, *data.Average);
        average_->append(data.Points.back().X, *data.Average);
        average_->setName(Q(platform::LoadStr(9930) + ": " + data.AverageText));
    }
    markedSeries_ = new QScatterSeries;
    markedSeries_->setLightMarker(Marker(MarkerShape::Diamond, Qt::red, Qt::red));
    markedSeries_->setMarkerSize(9);
    // The marked series is added last, so its red markers sit over the blue ones, and all three
    // series share both axes.
    for (QXYSeries* s : {static_cast<QXYSeries*>(average_), static_cast<QXYSeries*>(tests_),
                         static_cast<QXYSeries*>(markedSeries_)}) {
        c->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    if (!data.Average) HideFromLegend(c, average_);
    HideFromLegend(c, markedSeries_);
    // Only the test and marked series report clicks; the average line has none.
    connect(tests_, &QXYSeries::clicked, this, &HistoryChartView::OnClicked);
    connect(markedSeries_, &QXYSeries::clicked, this, &HistoryChartView::OnClicked);
}

void HistoryChartView::ShowSegments(const HistoryChart& data) {
    QChart* c = chart();
    // last starts at 1, so the axis spans at least 0.5 to 1.5 even without points.
    double lo = 0, hi = 1, last = 1;
    bool first = true;
    for (const HistorySeries& s : data.Segments)
        for (const HistoryPoint& p : s.Points) {
            lo = first ? p.Y : std::min(lo, p.Y);
            hi = first ? p.Y : std::max(hi, p.Y);
            last = std::max(last, p.X);
            first = false;
        }
    auto* x = NumberAxis(data.BottomAxisTitle, 0.5, last + 0.5);
    std::vector<Position> numbers;
    // One label for each whole x from 1 to last.
    for (int k = 1; k <= int(last); ++k) numbers.push_back({double(k), QString::number(k)});
    NamePositions(x, std::move(numbers), true);
    HistoryChart axisData = data;
    axisData.LeftRange.reset();  // the segments keep an automatic axis
    auto* y = LeftAxis(axisData, lo, hi);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    const MarkerShape shapes[] = {MarkerShape::Rectangle, MarkerShape::Circle, MarkerShape::Triangle, MarkerShape::DownTriangle, MarkerShape::Diamond};
    // At most five series are drawn, each with its own shape, and the border is darkened from the
    // series colour.
    for (size_t i = 0; i < data.Segments.size() && i < 5; ++i) {
        const HistorySeries& s = data.Segments[i];
        auto* series = new QScatterSeries;
        series->setName(Q(s.Title));
        series->setColor(ToColor(s.Fill));
        series->setBorderColor(ToColor(s.Colour));
        series->setLightMarker(Marker(shapes[i], ToColor(s.Fill), ToColor(s.Colour).darker(150), 11));
        for (const HistoryPoint& p : s.Points) series->append(p.X, p.Y);
        c->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

// Runs in segment mode or before any Show as well, but then only clears the list, since there is
// no overlay series.
void HistoryChartView::MarkTests(int first, int last) {
    marked_.clear();
    if (!markedSeries_) return;
    QList<QPointF> points;
    for (size_t i = 0; i < data_.Points.size(); ++i) {
        const HistoryPoint& p = data_.Points[i];
        // A negative first marks nothing; other points are marked when their Test lies within
        // first to last, inclusive.
        if (first < 0 || p.Test < first || p.Test > last) continue;
        marked_.push_back(int(i));
        points.append({p.X, p.Y});
    }
    // The overlay redraws the chosen points in red at the same coordinates, and marked_ holds
    // their indexes into data_.Points.
    markedSeries_->replace(points);
}

// Points sit at whole positions: the nearest one is the clicked one.
void HistoryChartView::OnClicked(const QPointF& point) {
    // x 2.4 rounds to 2; a rounded index outside the points is ignored, and the Shift state is
    // read when the click arrives.
    const int index = int(std::lround(point.x()));
    if (index < 0 || index >= int(data_.Points.size())) return;
    emit PointClicked(index, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}
