#include "analysis/NumberedChartView.h"

#include "analysis/ChartThinning.h"

#include <QCategoryAxis>
#include <QFontMetrics>

#include <algorithm>

namespace {

// What the left axis, its title and the margins take of the chart's width.
constexpr int kLeftAxisAllowance = 90;

}  // namespace

void NumberedChartView::NamePositions(QCategoryAxis* axis, std::vector<Position> positions, bool centred) {
    axis_ = axis;
    positions_ = std::move(positions);
    centred_ = centred;
    widest_.clear();
    for (const Position& p : positions_)
        if (p.Name.size() > widest_.size()) widest_ = p.Name;
    room_ = -1;
    Relabel();
}

// The names are chosen before the chart takes its new size, so that the chart
// lays them out with it: a picture taken at once shows them.
void NumberedChartView::resizeEvent(QResizeEvent* event) {
    Relabel();
    QChartView::resizeEvent(event);
}

// A view that has no size yet (never shown nor resized) gets as many names as
// any axis carries; its first resize chooses again.
int NumberedChartView::Room() const {
    if (!isVisible() && !testAttribute(Qt::WA_Resized)) return kMostAxisLabels;
    const QFontMetrics metrics(axis_->labelsFont());
    const int name = axis_->labelsAngle() != 0 ? metrics.height() : metrics.horizontalAdvance(widest_);
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    return std::max(1, (width() - kLeftAxisAllowance) / (name + gap));
}

void NumberedChartView::Relabel() {
    if (!axis_) return;
    const int room = Room();
    if (room == room_) return;
    room_ = room;
    for (const QString& label : axis_->categoriesLabels()) axis_->remove(label);
    const std::vector<std::size_t> named = ReadableLabels(positions_.size(), room);
    const bool centred = centred_ && named.size() == positions_.size();
    axis_->setLabelsPosition(centred ? QCategoryAxis::AxisLabelsPositionCenter
                                     : QCategoryAxis::AxisLabelsPositionOnValue);
    for (const std::size_t i : named) axis_->append(positions_[i].Name, positions_[i].At + (centred ? 0.5 : 0));
}
