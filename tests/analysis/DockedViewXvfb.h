#pragma once
// The main window over the browser fixture's database under a real X server
// (Xvfb), for the tests that open the analysis views as the user does.
#include "analysis/CGroupAnalyzeCtrl.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/BrowserFixture.h"
#include "support/StateWait.h"

#include <QDir>

class DockedViewXvfbTest : public BrowserTest {
protected:
    // After the test data is stored: closes the fixture's own connection and
    // opens the main window over the file at `geometry`.
    void OpenMainWindow(const QRect& geometry) {
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, geometry);
        ASSERT_NE(window, nullptr);
        LayoutAndPaint();
    }
    void TearDown() override {
        window.reset();
        CGroupAnalyzeCtrl::Clock = [] { return platform::Now(); };
    }

    CKyrBDBBrowserCtrl* Browser() { return window->MainCtrl()->GetBrowserCtrl(); }
    void SelectNode(int kind, int id) { Browser()->SelectTreeNode(Browser()->TreeModel().FindTreeNode(kind, id)->index()); }
    static QString Dir() { return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()); }

    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
};
