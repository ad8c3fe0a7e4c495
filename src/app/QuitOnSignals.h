#pragma once
// The end of the session, a shutdown or Ctrl+C reach the program as SIGTERM,
// SIGHUP or SIGINT, whose default action kills it at once: the web writes still
// queued in memory would be lost. While an object of this class lives, these
// signals quit the event loop instead, so that the program ends the ordinary
// way (windows closed, controllers destroyed, unsent writes kept). A window
// that refuses to close (a question without a cancel button) holds the quit up;
// a second signal of the same kind then kills the program as before.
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

private:
    void SignalArrived();

    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};
