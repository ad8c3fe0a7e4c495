#include "app/QuitOnSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only write to a pipe; the event loop reads it.
int wakePipe[2] = {-1, -1};
struct sigaction previous[std::size(kSignals)];

void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wakePipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { SignalArrived(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Once only: when the quit is refused (a question waits for an answer), the
    // same signal again ends the program at once, as it did before.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous[i]);
}

QuitOnSignals::~QuitOnSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    delete notifier_;
    close(wakePipe[0]);
    close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

void QuitOnSignals::SignalArrived() {
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    if (requested_) return;
    requested_ = true;
    qApp->installEventFilter(this);
    // Closing the windows ends the nested loops of the questions; the code
    // that asked goes on with the cancelling answer and returns to the start or
    // the main loop, which ends then.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

// After the signal every window that is shown is closed again at once, so
// that no question the ending program asks waits for someone who is gone.
bool QuitOnSignals::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) QTimer::singleShot(0, widget, [widget] { widget->close(); });
    }
    return false;
}
