#pragma once
// Puts a line edit's cursor where a click of the user would.
#include <QLineEdit>
#include <QTest>

// The middle of the place in `edit` that puts its cursor at `position`; a
// point outside the edit when no place does.
inline QPoint PointAtPosition(QLineEdit* edit, int position) {
    const int middle = edit->height() / 2;
    int from = -1, to = -1;
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, middle)) != position) continue;
        if (from < 0) from = x;
        to = x;
    }
    return from < 0 ? QPoint(-1, -1) : QPoint((from + to) / 2, middle);
}

// Clicks `edit` there; false when no place of the edit puts the cursor at
// `position`.
inline bool ClickAtPosition(QLineEdit* edit, int position) {
    const QPoint at = PointAtPosition(edit, position);
    if (at.x() < 0) return false;
    QTest::mouseClick(edit, Qt::LeftButton, {}, at);
    return edit->cursorPosition() == position;
}
