#pragma once
// What a test of windows and timers waits for: a state, never a time. The
// limit only bounds a wait for what comes from outside the code under test
// (the X server's events, another process, a timer's tick): generous, so that
// a loaded machine still gets there, while a fast one goes on as soon as the
// state holds.
#include <QApplication>
#include <QTest>
#include <QWidget>

constexpr int kStateWaitMs = 20000;

// Runs the event loop until `state` holds; false when the limit passed first.
template <class State>
[[nodiscard]] bool WaitUntil(State state) {
    return QTest::qWaitFor(state, kStateWaitMs);
}

// Every layout, repaint and deferred deletion the program has asked for is
// done and handed to the screen, so that a geometry read or a picture taken
// next shows the windows as they are now (a chart's replaced axis labels
// gone). They are the program's own events, so nothing outside is waited
// for: a zero-time timer (a view's delayed layout) posts a layout, which
// posts a repaint; each round runs what the one before asked for.
inline void LayoutAndPaint() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->repaint();
}
