#pragma once
// The end of the session, a shutdown or Ctrl+C reach the program as SIGTERM,
// SIGHUP or SIGINT, whose default action kills it at once: the web writes still
// queued in memory would be lost. While an object of this class lives, these
// signals end the program the ordinary way instead (windows closed, controllers
// destroyed, unsent writes kept), also while a question waits for an answer:
// the open windows are closed as the desktop closes them, a question so gets
// its cancelling answer, and so does any window that opens after the signal.
// That holds during the start too, before the event loop runs, where a quit of
// the event loop would do nothing. A window that still refuses to close (a
// question without a cancelling answer) holds the quit up; a second signal of
// the same kind then kills the program as before.
#include <QObject>

class QSocketNotifier;

class QuitOnSignals : public QObject {
public:
    // One at a time; the signals' earlier handling comes back on destruction.
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // True once a signal came, also when no event loop ran to be quit yet.
    bool Requested() const { return requested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SignalArrived();

    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};
