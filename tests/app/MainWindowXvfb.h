#pragma once
// The main window as the program opens it over a test's database file, shown
// under a real X server (Xvfb).
#include "app/AppTestSupport.h"
#include "analysis/CAnalyzeCtrl.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "reports/TFKyrReportPreviewForm.h"

#include <QAction>
#include <QApplication>
#include <QRect>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

// The report previews open on screen.
inline std::vector<TFKyrReportPreviewForm*> OpenPreviews() {
    std::vector<TFKyrReportPreviewForm*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFKyrReportPreviewForm*>(w); p && p->isVisible()) open.push_back(p);
    return open;
}

// Writes settings that name `databaseFile` into `dir`, opens the main window
// over them and shows it at `geometry`, active; null when it did not start or
// show. `settings` receives the settings the window works on.
inline std::unique_ptr<TMainForm> ShowMainWindow(const TempDir& dir, const std::string& databaseFile,
                                                 std::unique_ptr<Settings>& settings, PasswordPrompt& passwords,
                                                 const QRect& geometry) {
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + databaseFile + "\n");
    settings = MakeSettings(dir);
    auto window = std::make_unique<TMainForm>(*settings, passwords);
    if (window->IsTerminated()) return nullptr;
    window->setGeometry(geometry);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    window->activateWindow();
    return window;
}

// Selects the person's test in the browser and opens it as "Auswerten" (a
// double click) does; the docked analysis, or null.
inline CAnalyzeCtrl* OpenTestInBrowser(TMainForm& window, int personId, int testId) {
    CKyrBDBBrowserCtrl* browser = window.MainCtrl()->GetBrowserCtrl();
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(2, personId)->index());
    const auto& items = browser->ListModel().Items();
    for (int row = 0; row < int(items.size()); ++row) {
        if (items[row].ID != testId || items[row].Kind != 3) continue;
        browser->ListSelection().setCurrentIndex(browser->ListModel().index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        browser->OpenItem(row);
        return dynamic_cast<CAnalyzeCtrl*>(browser->DockedController());
    }
    return nullptr;
}

// "Test durchführen" can be chosen, in the menu and on the tool bar, for the
// person the status bar names.
inline void ExpectMeasurable(TMainForm& window, const std::string& name) {
    EXPECT_TRUE(window.PerformTestItem->isEnabled());
    EXPECT_TRUE(window.PerformTestToolButton->isEnabled());
    std::string person;
    EXPECT_TRUE(window.MainCtrl()->GetSelectedPersonName(person));
    EXPECT_EQ(person, name);
}
