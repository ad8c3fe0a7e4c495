// The small windows offscreen: splash, about box, password dialogs, message
// boxes from other threads and the application-wide exception handler.
#include "AppTestSupport.h"
#include "app/AppInfo.h"
#include "app/DesktopOpener.h"
#include "app/QtMessageBox.h"
#include "app/TAboutForm.h"
#include "app/TEnterPassword.h"
#include "app/TNewPasswordForm.h"
#include "app/TSplashForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
#include <utime.h>

#include "platform/DateTime.h"

// The close timer is driven by hand rather than by real time, so the tick count is exact: four
// ticks leave the splash visible and the fifth hides it. The QPointer turns null only after the
// posted deferred deletes are delivered, which shows the form deletes itself once it closes.
TEST(Splash, ClosesOnTheFifthTickOrAtAClick) {
    App();
    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    EXPECT_EQ(splash->size(), QSize(443, 194));
    EXPECT_EQ(splash->Label2->text(), QString::fromUtf8("Körperzusammensetzungsanalyse"));
    EXPECT_EQ(splash->Label2->palette().color(QPalette::WindowText), QColor(0, 154, 205));
    EXPECT_EQ(splash->VersionLabel->text().toStdString(), AppInfo::Version());
    splash->StartCloseTimer();
    for (int i = 0; i < 4; ++i) splash->Timer1Timer();
    EXPECT_TRUE(splash->isVisible());
    splash->Timer1Timer();
    EXPECT_FALSE(splash->isVisible());
    // No event loop runs here, so DeferredDelete events are delivered by hand; without this the
    // form would still exist and the pointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());

    QPointer<TSplashForm> clicked = new TSplashForm;
    clicked->show();
    // A click on the image closes the form straight away, with no close timer started.
    QTest::mouseClick(clicked->SplashImage, Qt::LeftButton);
    EXPECT_FALSE(clicked->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
}

// The settings file is written after the application exists but before the form is built. With
// this Version value, the third label's text is orange and the image still loads.
TEST(Splash, AlternativeBrandIsOrange) {
    TempDir dir;
    App();
    TempDir::Write(dir / "programs" / "KYR Labs" / "general.ini",
                   "[Body Composition Software]\nVersion=MORVENTALIS\n");
    TSplashForm splash;
    EXPECT_EQ(splash.Label3->palette().color(QPalette::WindowText), QColor(211, 116, 36));
    EXPECT_FALSE(splash.SplashImage->pixmap().isNull());
}

// WhenModal runs its callback once the dialog is showing modally. Clicking Close there lets exec
// return Accepted instead of blocking the test.
TEST(About, ShowsVersionBuildDateAndAddress) {
    App();
    TAboutForm about;
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Über"));
    EXPECT_EQ(about.VersionLabel->text().toStdString(), AppInfo::Version());
    // The build label must not fall back to the default text that FileDate returns for an
    // unreadable file.
    EXPECT_NE(about.BuildLabel->text(), "01012006");  // the test program's own date
    EXPECT_TRUE(about.LinkLabel->font().underline());
    EXPECT_TRUE(DesktopOpener::IsWebAddress(about.LinkLabel->text()));
    WhenModal([](QWidget* w) { static_cast<TAboutForm*>(w)->CloseButton->click(); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

// FileDate formats a file's modification time as day.month.year and adds the time of day only when
// it is not exactly midnight. For example, 5 March 2024 at 00:00:00 gives "05.03.2024", while at
// 14:07:09 it gives "05.03.2024 14:07:09". A missing file returns the fallback text unchanged.
TEST(About, BuildDateIsTheFileTimeWithoutMidnight) {
    TempDir dir;
    TempDir::Write(dir / "file", "x");
    const auto set = [&](double dt) {
        // The platform date value is turned into seconds since the epoch, which utime takes for
        // both the access time and the modification time.
        const std::time_t t = platform::ToUnixTime(dt);
        utimbuf times{t, t};
        utime((dir / "file").c_str(), &times);
    };
    set(platform::EncodeDateTime(2024, 3, 5, 0, 0, 0));
    EXPECT_EQ(AppInfo::FileDate((dir / "file").c_str(), "01012006"), "05.03.2024");
    set(platform::EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(AppInfo::FileDate((dir / "file").c_str(), "01012006"), "05.03.2024 14:07:09");
    EXPECT_EQ(AppInfo::FileDate((dir / "none").c_str(), "01012006"), "01012006");
}

TEST(DesktopOpener, OnlyWebAddressesAreOpened) {
    for (const char* ok : {"www.kyrlabs.example", "https://example.org/x", "http://example.org"})
        EXPECT_TRUE(DesktopOpener::IsWebAddress(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "",
                            "ftp://example.org", "https://"})
        EXPECT_FALSE(DesktopOpener::IsWebAddress(bad)) << bad;
}

// The password field echoes no characters and the dialog has no close button, so Return in the
// edit is the way to accept it here.
TEST(PasswordDialogs, EnterConfirmsThePasswordDialog) {
    App();
    TEnterPassword dialog;
    EXPECT_EQ(dialog.windowTitle(), "Passwort eingeben");
    EXPECT_EQ(dialog.PassEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    WhenModal([&](QWidget*) {
        QTest::keyClicks(dialog.PassEdit, "Gr");
        // Characters beyond ASCII are put in with insert rather than typed as keys. The edit ends
        // up holding "Grüße€".
        dialog.PassEdit->insert(QString::fromUtf8("üße€"));
        QTest::keyClick(dialog.PassEdit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The key is the Windows-1252 bytes of the text.
    EXPECT_EQ(PasswordKey(dialog.PassEdit->text().toStdString()), "Gr\xfc\xdf" "e\x80");
    EXPECT_EQ(PasswordKey(""), "");
}

// OK accepts even when the two texts differ, as with "abc" and "abd". The dialog only hands both
// texts back.
TEST(PasswordDialogs, NewPasswordFormGivesBothTextsOrCancel) {
    App();
    TNewPasswordForm dialog;
    EXPECT_EQ(dialog.PassEdit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.PassEdit2->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    WhenModal([&](QWidget*) {
        QTest::keyClicks(dialog.PassEdit1, "abc");
        QTest::keyClicks(dialog.PassEdit2, "abd");
        dialog.OKBtn->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.PassEdit1->text(), "abc");
    EXPECT_EQ(dialog.PassEdit2->text(), "abd");
    // The same dialog object is run a second time, and Cancel makes exec return Rejected.
    WhenModal([&](QWidget*) { dialog.CancelBtn->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Enter in the first field goes on to the second; Enter there confirms. Like
// the password entry, the form has no window buttons.
TEST(PasswordDialogs, EnterConfirmsTheNewPasswordForm) {
    App();
    TNewPasswordForm dialog;
    // The enter-password dialog is given the form as its parent, so Qt deletes it along with the
    // form. CustomizeWindowHint is what makes the window manager honour the missing close, min/max
    // and system-menu hints.
    for (QDialog* d : {static_cast<QDialog*>(&dialog), static_cast<QDialog*>(new TEnterPassword(&dialog))}) {
        const Qt::WindowFlags flags = d->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    }
    bool stillOpenAfterFirstEnter = false;
    WhenModal([&](QWidget*) {
        dialog.PassEdit1->setFocus();
        QTest::keyClicks(dialog.PassEdit1, "Geheim");
        QTest::keyClick(dialog.PassEdit1, Qt::Key_Return);
        // The first Return must only move the focus to the second field. Recording visibility at
        // this point shows the dialog had not yet accepted.
        stillOpenAfterFirstEnter = dialog.isVisible();
        EXPECT_EQ(dialog.focusWidget(), dialog.PassEdit2);
        QTest::keyClicks(dialog.PassEdit2, "Geheim");
        QTest::keyClick(dialog.PassEdit2, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillOpenAfterFirstEnter);
    EXPECT_EQ(dialog.PassEdit2->text(), "Geheim");
}

// The worker's Show call blocks until the box is answered, but the box must be built on the GUI
// thread. The main thread therefore keeps processing events, which is what lets the box appear and
// WhenModal click Yes.
TEST(QtMessageBox, QuestionFromAWorkerThreadIsAnsweredOnTheGuiThread) {
    App();
    QtMessageBox service;
    QThread* boxThread = nullptr;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        boxThread = box->thread();
        defaultButton = box->standardButton(box->defaultButton());
        box->button(QMessageBox::Yes)->click();
    });
    platform::MbResult answer = platform::MbResult::Cancel;
    bool done = false;
    std::thread worker([&] {
        answer = service.Show("Frage?", "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining after the loop makes sure the worker has ended before answer is read.
    worker.join();
    EXPECT_EQ(answer, platform::MbResult::Yes);
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(defaultButton, QMessageBox::No);  // questions default to No
}

namespace {

// The notices open with the text.
QList<QMessageBox*> OpenNotices(const QString& text) {
    // Boxes parented to a window still count here, since a message box is a window of its own.
    // Only visible boxes whose text matches exactly are returned.
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text) boxes << box;
    return boxes;
}

}  // namespace

// A message that does not wait: the call returns while the box is open, the
// same text is not shown a second time while it is, and once OK is clicked
// it is shown again. Asked from a worker thread it opens on the GUI thread.
TEST(QtMessageBox, ANoticeDoesNotWaitAndIsNotStacked) {
    App();
    // The global service is swapped for a Qt one and restored at the end of the test, so later
    // tests get the previous service back.
    const auto previous = platform::SetMessageBoxService(std::make_shared<QtMessageBox>());
    const auto open = OpenNotices;
    const QString text = QString::fromUtf8("Der Import wurde dort beendet.");
    platform::ShowNotice(text.toStdString());
    ASSERT_EQ(open(text).size(), 1);
    EXPECT_FALSE(open(text)[0]->isModal());
    EXPECT_EQ(open(text)[0]->textFormat(), Qt::PlainText);
    platform::ShowNotice(text.toStdString());
    // A second notice with the same text, while the first is still showing, opens no second box.
    EXPECT_EQ(open(text).size(), 1);

    open(text)[0]->button(QMessageBox::Ok)->click();
    // Events are processed, up to 100 rounds of 10 ms, until the closed box is no longer visible.
    // Its deletion then runs through the deferred deletes.
    for (int i = 0; i < 100 && !open(text).isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open(text).isEmpty());
    // The call from the worker returns without waiting. The box appears only once the GUI thread
    // processes events, hence the loop that follows.
    std::thread worker([&] { platform::ShowNotice(text.toStdString()); });
    worker.join();
    for (int i = 0; i < 100 && open(text).isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(open(text).size(), 1);
    EXPECT_EQ(open(text)[0]->thread(), QCoreApplication::instance()->thread());
    open(text)[0]->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetMessageBoxService(previous);
}

namespace {

// A User event makes event() throw, which sends an exception through Qt's event dispatch into the
// application's handler.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("Etwas ging schief");
        return QObject::event(e);
    }
};

}  // namespace

// Notices made while no main window shows: one closed before the window
// shows is gone for good, and the window's show touches nothing of it; the
// one still open goes into the window once it shows, ends with the window,
// and its text can then be shown again.
TEST(QtMessageBox, NoticesOfTheStartGoIntoTheMainWindowOnceItShows) {
    App();
    const auto previous = platform::SetMessageBoxService(std::make_shared<QtMessageBox>());
    const QString closedEarly = QString::fromUtf8("Vor dem Fenster geschlossen.");
    const QString kept = QString::fromUtf8("Bis zum Fenster offen.");
    platform::ShowNotice(closedEarly.toStdString());
    platform::ShowNotice(kept.toStdString());
    ASSERT_EQ(OpenNotices(closedEarly).size(), 1);
    ASSERT_EQ(OpenNotices(kept).size(), 1);
    // This notice is closed and deleted before any main window exists.
    OpenNotices(closedEarly)[0]->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        QMainWindow window;
        window.show();
        // The kept notice is expected under the window only once the window has really been
        // exposed, so the test waits for that first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(OpenNotices(closedEarly).isEmpty());
        ASSERT_EQ(OpenNotices(kept).size(), 1);
        EXPECT_EQ(OpenNotices(kept)[0]->parentWidget(), &window);
    }
    EXPECT_TRUE(OpenNotices(kept).isEmpty());
    platform::ShowNotice(kept.toStdString());
    ASSERT_EQ(OpenNotices(kept).size(), 1);
    OpenNotices(kept)[0]->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetMessageBoxService(previous);
}

TEST(AppException, IsShownAndEndsTheProgramOnceInstalled) {
    NimbaraApplication& app = App();
    Thrower thrower;
    QString shown;
    // Before the main window is built: shown, and the program goes on.
    app.SetTerminateOnException(false);
    WhenModal([&](QWidget* w) {
        shown = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->accept();
    });
    QEvent before(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &before);
    EXPECT_EQ(shown, "Etwas ging schief");
    EXPECT_FALSE(app.Terminated());

    // Afterwards: shown, then the message loop ends.
    app.SetTerminateOnException(true);
    shown.clear();
    WhenModal([&](QWidget* w) {
        shown = static_cast<QMessageBox*>(w)->text();
        static_cast<QMessageBox*>(w)->accept();
    });
    // The event is posted from a zero timer so that the throw happens inside app.exec's own loop.
    QTimer::singleShot(0, [&] { QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User)); });
    QTimer guard;  // ends the loop should the handler fail to
    guard.setSingleShot(true);
    bool guardFired = false;
    // The guard ends the loop with 1 after 20 s. An exit code of 0 therefore means the handler
    // ended the loop itself.
    QObject::connect(&guard, &QTimer::timeout, [&] { guardFired = true; app.exit(1); });
    guard.start(20000);
    EXPECT_EQ(app.exec(), 0);
    EXPECT_FALSE(guardFired);
    EXPECT_EQ(shown, "Etwas ging schief");
    EXPECT_TRUE(app.Terminated());
    // Termination is switched off again so later tests in the process go on after an exception.
    app.SetTerminateOnException(false);
}

// Qt's own buttons and dialogs speak German; texts of the program keep theirs.
TEST(GermanStandardDialogs, QuestionButtonsAndThePrinterDialog) {
    App();
    QtMessageBox service;
    QStringList buttons;
    QString text;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(service.Show("Möchten Sie folgendes dauerhaft aus der Datenbank entfernen?:", "Nimbara",
                           platform::MbButtons::YesNo, platform::MbIcon::Question),
              platform::MbResult::No);
    // Sorting makes the check independent of the order in which the box lays out its buttons. The
    // "&" in each text marks the mnemonic letter.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
    EXPECT_EQ(text, QString::fromUtf8("Möchten Sie folgendes dauerhaft aus der Datenbank entfernen?:"));

    // A name that looks like markup is shown as typed.
    Qt::TextFormat format = Qt::AutoText;
    WhenModal([&](QWidget* w) {
        format = static_cast<QMessageBox*>(w)->textFormat();
        static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
    });
    // The tags must appear as typed, which the box's plain text format ensures.
    service.Show("Person: <b>Anna</b>", "Nimbara", platform::MbButtons::YesNo, platform::MbIcon::Question);
    EXPECT_EQ(format, Qt::PlainText);

    QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // This checks Qt's own standard button text, not a text supplied by the program.
    EXPECT_EQ(standard.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    QPrinter printer;
    // The print dialog is only built, never shown. Its child buttons are searched by their text,
    // and the full list is printed if a check fails.
    QPrintDialog dialog(&printer);
    QStringList texts;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Drucken"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Eigenschaften"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Abbrechen")));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Drucken"));
}
