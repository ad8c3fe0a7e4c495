#pragma once
// Work that keeps the GUI thread busy for a while (the preview of a long
// history, the comparison of a large group): a small window names the work
// and moves its bar at each step. The events that put it on screen are
// handled first, which also draws anew what a dialog closed just before
// uncovered; after them no event is handled until the work is done, so
// nothing can change the records the work reads, and input waits.
#include <QDialog>
#include <QPointer>
#include <QString>

class QProgressBar;
class QWidget;

class WorkProgress {
public:
    WorkProgress(const QString& text, int steps, QWidget* over = nullptr);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // One more step done: the bar moves and is drawn at once.
    void Step();

private:
    QPointer<QDialog> window_;  // goes with its parent window, should that close first
    QProgressBar* bar_;
};
