#pragma once
// The names a chart's bottom axis shows, left to right, as the chart library
// holds them.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>

inline QStringList BottomAxisLabels(const QChartView& view) {
    auto* axis = qobject_cast<QCategoryAxis*>(view.chart()->axes(Qt::Horizontal).value(0));
    return axis ? axis->categoriesLabels() : QStringList();
}
