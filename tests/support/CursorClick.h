#pragma once
// Puts a line edit's cursor where a click of the user would.
#include <QLineEdit>
#include <QTest>

// Clicks `edit` in the middle of the place that puts its cursor at
// `position`; false when no place of the edit does.
inline bool ClickAtPosition(QLineEdit* edit, int position) {
    const int middle = edit->height() / 2;
    int from = -1, to = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, middle)) != position) continue;
        if (from < 0) from = x;
        to = x;
    }
    if (from < 0) return false;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint((from + to) / 2, middle));
    return edit->cursorPosition() == position;
}
