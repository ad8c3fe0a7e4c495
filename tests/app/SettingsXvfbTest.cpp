// Under a real X server at 1366x768, the main window maximised: "Ordner",
// "Einstellungen" and the page "Messgerät" with real clicks, the analyser on
// a Bluetooth port the search of serial ports does not list. The port is
// shown and chosen, the page is pictured, and OK keeps it.
#include "AppTestSupport.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainForm.h"
#include "support/RecordingMessageBox.h"
#include "support/Xdotool.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>

TEST(SettingsXvfb, TheAnalyserPageShowsAndKeepsTheConfiguredPort) {
    // Real clicks go through xdotool to an X server, so any other Qt platform, or no xdotool,
    // skips the test.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    TempDir dir;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::filesystem::create_directories(dir / "db");
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() +
                                                        "\n[Connection]\nCom-port=/dev/rfcomm0\n");
    auto settings = MakeSettings(dir);
    TMainForm window(*settings, passwords);
    ASSERT_FALSE(window.IsTerminated());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LayoutAndPaint();

    QString shown;
    bool pageShown = false;
    // Registered before the menu clicks below, because the dialog's modal loop blocks the test
    // until it closes; a failed ASSERT in here only leaves the lambda.
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TDBSettingsForm*>(w);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        LayoutAndPaint();
        const auto pages = dialog->PageList->findItems(QString::fromUtf8("Messgerät"), Qt::MatchExactly);
        ASSERT_EQ(pages.size(), 1);
        const QRect item = dialog->PageList->visualItemRect(pages[0]);
        // visualItemRect is in viewport coordinates, so it is mapped from the viewport, not the
        // list, to screen coordinates for the click.
        XClick(dialog->PageList->viewport()->mapToGlobal(item.center()));
        // The page counts as shown only once the current tab holds the port combo box and the box
        // is visible.
        pageShown = WaitUntil([dialog] {
            return dialog->PageControl1->currentWidget()->isAncestorOf(dialog->ComComboBox) &&
                   dialog->ComComboBox->isVisible();
        });
        shown = dialog->ComComboBox->currentText();
        LayoutAndPaint();
        const QString picture = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) +
                                "/settings-analyser-port-1366x768.png";
        // Window id 0 grabs the whole screen, so the picture is 1366x768.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(picture));
        // Clicking BitBtn1 ends the modal dialog and lets the test's clicks return.
        XClick(dialog->BitBtn1->mapToGlobal(dialog->BitBtn1->rect().center()));
    });
    // "Ordner", then "Einstellungen", with the mouse.
    QMenuBar* bar = window.menuBar();
    // actionGeometry is relative to the menu bar, so its centre is mapped to global coordinates
    // before clicking.
    XClick(bar->mapToGlobal(bar->actionGeometry(window.FilePopupMenu->menuAction()).center()));
    ASSERT_TRUE(WaitUntil([&] { return window.FilePopupMenu->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.FilePopupMenu));
    XClick(window.FilePopupMenu->mapToGlobal(window.FilePopupMenu->actionGeometry(window.Settings1).center()));
    // A non-empty text means the modal handler ran to its reading of the combo box.
    EXPECT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(shown, "/dev/rfcomm0");
    // Fresh settings from the same folder show what the dialog's OK left on disk.
    EXPECT_EQ(MakeSettings(dir)->GetComPort(), "/dev/rfcomm0");
    EXPECT_TRUE(box.recorder->texts.empty());
}
