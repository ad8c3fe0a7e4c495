#pragma once
// The labels of a chart's bottom axis as the chart draws them (its text items
// in the scene), and whether each name the axis holds is drawn whole: the
// chart library cuts a label that has no room to "..." or hides it.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>

#include <algorithm>
#include <string>
#include <vector>

struct DrawnLabel {
    QString Text;
    QRectF Box;  // in the scene
};

// The visible texts under the plot area and within its width, left to right,
// but for the axis title.
inline std::vector<DrawnLabel> DrawnBottomLabels(const QChartView& view) {
    const QAbstractAxis* axis = view.chart()->axes(Qt::Horizontal).value(0);
    const QRectF plot = view.chart()->mapRectToScene(view.chart()->plotArea());
    std::vector<DrawnLabel> drawn;
    for (QGraphicsItem* item : view.scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QRectF box = text->sceneBoundingRect();
        if (box.center().y() < plot.bottom() || box.center().x() < plot.left() - 1 || box.center().x() > plot.right() + 1)
            continue;
        if (axis && text->toPlainText() == axis->titleText()) continue;
        drawn.push_back({text->toPlainText(), box});
    }
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.Box.center().x() < b.Box.center().x(); });
    return drawn;
}

// What is wrong with the bottom axis' labels as drawn, or "" when every name
// the axis holds is drawn whole, in its order, apart from its neighbours and
// inside the view.
inline std::string BottomLabelsFault(const QChartView& view) {
    auto* axis = qobject_cast<QCategoryAxis*>(view.chart()->axes(Qt::Horizontal).value(0));
    if (!axis) return "no category axis at the bottom";
    const QStringList names = axis->categoriesLabels();
    const std::vector<DrawnLabel> drawn = DrawnBottomLabels(view);
    QStringList shown;
    for (const DrawnLabel& label : drawn) shown << label.Text;
    if (shown != names)
        return "drawn \"" + shown.join(' ').toStdString() + "\" for \"" + names.join(' ').toStdString() + "\"";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (!view.sceneRect().contains(drawn[i].Box)) return "\"" + drawn[i].Text.toStdString() + "\" outside the view";
        if (i > 0 && drawn[i - 1].Box.right() > drawn[i].Box.left())
            return "\"" + drawn[i - 1].Text.toStdString() + "\" runs into \"" + drawn[i].Text.toStdString() + "\"";
    }
    return "";
}
