#include "analysis/NumberedChartView.h"

#include "analysis/ChartThinning.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>

#include <algorithm>

namespace {

// What the chart library keeps around each label of a horizontal axis: 4 px
// of padding either side and half a pixel of text margin. It gives each of n
// labels an equal share of the plot's width, width / (n + 1), and cuts a
// label that needs more than its share less this to "...".
constexpr double kLabelSurround = 2 * 4.0 + 2 * 0.5;

}  // namespace

NumberedChartView::NumberedChartView(QWidget* parent) : QChartView(parent) {
    // The plot's width changes with the view's and with the left axis'
    // labels (another quantity): both choose the names again.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { Relabel(); });
}

void NumberedChartView::NamePositions(QCategoryAxis* axis, std::vector<Position> positions, bool centred) {
    axis_ = axis;
    positions_ = std::move(positions);
    centred_ = centred;
    step_ = 0;
    Relabel();
}

// The chart lays itself out at its new size within the resize; names chosen
// again for that width are laid out at once after it, so that a picture taken
// next (a grab, a printed chart) shows them.
void NumberedChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    QCoreApplication::sendPostedEvents(chart(), QEvent::LayoutRequest);
}

// Whether naming every `step`-th position leaves each name whole in its share
// of the plot and apart from its neighbours.
bool NumberedChartView::Fits(std::size_t step, double plotWidth) const {
    const std::size_t named = positions_.size() / step;
    const double share = plotWidth / double(named + 1) - kLabelSurround;
    const double perPosition = plotWidth / std::max(axis_->max() - axis_->min(), 1e-9);
    const QFontMetricsF metrics(axis_->labelsFont());
    const double gap = metrics.horizontalAdvance(QStringLiteral("  "));
    const bool upright = axis_->labelsAngle() % 180 == 0;
    double before = 0;  // the width of the name before
    for (std::size_t i = step - 1; i < positions_.size(); i += step) {
        const double width = upright ? metrics.horizontalAdvance(positions_[i].Name) : metrics.height();
        if (width > share) return false;
        if (i >= step && (positions_[i].At - positions_[i - step].At) * perPosition < (before + width) / 2 + gap)
            return false;
        before = width;
    }
    return true;
}

// A chart never laid out has no plot area yet: it gets as many names as any
// axis carries, and its first layout chooses again.
void NumberedChartView::Relabel() {
    if (!axis_) return;
    const double plotWidth = chart()->plotArea().width();
    const auto fits = [&](std::size_t step) { return plotWidth <= 0 || Fits(step, plotWidth); };
    const std::vector<std::size_t> named = ReadableLabels(positions_.size(), fits);
    const std::size_t step = named.empty() ? 1 : named.front() + 1;
    if (step == step_) return;
    step_ = step;
    for (const QString& label : axis_->categoriesLabels()) axis_->remove(label);
    const bool centred = centred_ && named.size() == positions_.size();
    axis_->setLabelsPosition(centred ? QCategoryAxis::AxisLabelsPositionCenter
                                     : QCategoryAxis::AxisLabelsPositionOnValue);
    for (const std::size_t i : named) axis_->append(positions_[i].Name, positions_[i].At + (centred ? 0.5 : 0));
}
