#pragma once

#include <QObject>

class CKyrWebCtrl;

// Wakes the window's thread to handle the web link's reports. The worker's
// thread asks Qt to call `Handle` by its name, so that Qt alone makes, hands
// over and frees the queued call: nothing our code writes passes between the
// threads but the call's arrival (which ThreadSanitizer, blind to Qt's own
// locks, could not see as ordered). Made on the window's thread.
class WebReportsWake : public QObject {
    Q_OBJECT
public:
    explicit WebReportsWake(CKyrWebCtrl* web) : Web(web) {}
    // Any thread; does nothing once the application is gone.
    void Post();

private:
    Q_INVOKABLE void Handle();

    CKyrWebCtrl* const Web;
};
