#pragma once
// Drives modal dialogs from the event loop they run.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

// Steps run from the event loop that the modal dialogs run: each waits for its
// condition, then acts (posted, so that a dialog it opens runs its own loop).
class Script {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    Script() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Add(std::string what, std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    }
    void Start() {
        clock_.start();
        timer_.start();
    }
    // The step that did not come within the limit ("" when all ran).
    std::string Stuck() const { return stuck_.empty() && !steps_.empty() ? steps_.front().what : stuck_; }

private:
    void Tick() {
        if (steps_.empty()) return timer_.stop();
        if (clock_.elapsed() > 60000) {
            stuck_ = steps_.front().what;
            timer_.stop();
            // Leave every dialog so that the test ends with its failure.
            while (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->done(QDialog::Rejected);
            return;
        }
        if (!steps_.front().ready()) return;
        QTimer::singleShot(0, steps_.front().act);
        steps_.pop_front();
    }
    QTimer timer_;
    QElapsedTimer clock_;
    std::deque<Step> steps_;
    std::string stuck_;
};
