/*
 * Queues a call to Handle on this object's thread, where the web controller's reports are handled.
 */
#include "app/WebReportsWake.h"

#include "web/link/CKyrWebCtrl.h"

#include <QCoreApplication>
#include <QMetaObject>

void WebReportsWake::Post() {
    if (QCoreApplication::instance()) QMetaObject::invokeMethod(this, "Handle", Qt::QueuedConnection);
}

void WebReportsWake::Handle() { Web->HandleReports(); }
