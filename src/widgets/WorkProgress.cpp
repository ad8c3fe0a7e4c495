#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

WorkProgress::WorkProgress(const QString& text, int steps, QWidget* over) {
    QWidget* parent = over ? over->window() : QApplication::activeWindow();
    window_ = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // It never takes the activation from the window that the work serves.
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window_->setObjectName("WorkProgress");
    window_->setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(window_);
    auto* label = new QLabel(text);
    label->setObjectName("WorkProgressText");
    layout->addWidget(label);
    bar_ = new QProgressBar;
    bar_->setRange(0, std::max(steps, 1));
    bar_->setValue(0);
    layout->addWidget(bar_);
    window_->setMinimumWidth(360);
    window_->show();
    // Nothing is drawn into a window before the display has put it on screen:
    // a few rounds of events wait for that, at most half a second. They also
    // draw anew what a dialog closed just before uncovered.
    QElapsedTimer waited;
    waited.start();
    do QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    while (!(window_ && window_->windowHandle() && window_->windowHandle()->isExposed()) && waited.elapsed() < 500);
    if (window_) window_->repaint();
}

WorkProgress::~WorkProgress() { delete window_.data(); }

void WorkProgress::Step() {
    if (!window_) return;
    bar_->setValue(std::min(bar_->value() + 1, bar_->maximum()));
    bar_->repaint();
}
