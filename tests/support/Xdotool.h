#pragma once
// Real mouse clicks under Xvfb through xdotool, while the program keeps
// handling its events (a click may open a modal dialog with its own loop).
// When xdotool has ended, the X server has sent its events, but the program
// may not have handled them yet: the caller waits for the state they bring.
#include "support/StateWait.h"

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

inline QStringList XPoint(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

inline void Xdotool(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdotool.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; })) << "xdotool did not end";
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// A click at the global point, of the left button unless another (2 middle,
// 3 right) is named; the pointer first moves next to it, since xdotool's
// --sync waits for a movement.
inline void XClick(const QPoint& global, int button = 1) {
    static int clicks = 0;
    const QPoint before = global + QPoint(0, ++clicks % 2 ? 1 : -1);
    Xdotool(QStringList{"mousemove", "--sync"} + XPoint(before) + QStringList{"mousemove", "--sync"} +
            XPoint(global) + QStringList{"click", QString::number(button)});
}
