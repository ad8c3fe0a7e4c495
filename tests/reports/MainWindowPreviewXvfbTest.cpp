// Under a real X server (Xvfb): the main window's preview command on a docked
// VM-810 test from the database opens the sheet's preview, which saves it; once
// another program has deleted the test, the docked view and the preview go.
#include "ReportFixtures.h"
#include "analysis/CAnalyzeCtrl.h"
#include "app/AppPrinter.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "browser/BrowserFixture.h"
#include "reports/Reports.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "support/StateWait.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

class MainWindowPreviewTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        BrowserTest::SetUp();
        VM810Fixture f;
        f.AddBothLegs();
        CKyrCompleteVavovuTest stored(*f.test);
        stored.SetPerson(anna);
        testId = data->AddTest(stored)->ID;
        annaId = anna->ID;
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, {0, 0, 1270, 980});
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        InstallReports(AppPrinter());
        saved = Settings::GetInstance().PrintVM810PreparedReport;
        Settings::GetInstance().PrintVM810PreparedReport = true;
    }
    void TearDown() override {
        Settings::GetInstance().PrintVM810PreparedReport = saved;
        CAnalyzeCtrl::VM810Report = nullptr;
        window.reset();
    }

    // Opens the test as "Auswerten" does.
    void OpenTest() {
        CAnalyzeCtrl* analysis = OpenTestInBrowser(*window, annaId, testId);
        ASSERT_NE(analysis, nullptr);
        // A click into the docked view makes it the one that prints.
        LayoutAndPaint();
        auto* grid = analysis->GetForm()->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        LayoutAndPaint();
    }
    static TFKyrReportPreviewForm* OpenPreview() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFKyrReportPreviewForm*>(w); p && p->isVisible()) return p;
        return nullptr;
    }

    PointNumbers points;  // the numbers it checks are written with "."
    int annaId = 0, testId = 0;
    bool saved = false;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainWindowPreviewTest, ThePreviewCommandShowsTheSheetAndClosesWithItsTest) {
    OpenTest();
    EXPECT_TRUE(window->grab().save(QString::fromStdString(PictureDir().string()) + "/report-main-window.png"));
    ASSERT_TRUE(window->PrintPreviewToolButton->isEnabled());
    QTest::mouseClick(window->PrintPreviewToolButton, Qt::LeftButton);
    QPointer<TFKyrReportPreviewForm> preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    LayoutAndPaint();
    const QString dir = QString::fromStdString(PictureDir().string());
    EXPECT_TRUE(preview->grab().save(dir + "/report-preview-from-main-window.png"));
    EXPECT_EQ(preview->PagePanel->text(), "Seite 1 von 1");
    const std::filesystem::path pdf = PictureDir() / "report-from-main-window.pdf";
    ASSERT_TRUE(preview->SavePdf(pdf.string()));
    KeepPagePictures(pdf);
    EXPECT_NE(PdfText(pdf).find("1673"), std::string::npos);

    // Another program deletes the test; the browser learns of it and closes
    // the docked view, so the preview command has nothing more to show, and
    // the preview of the deleted test closes.
    ASSERT_TRUE(Peer().Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(testId)));
    window->MainCtrl()->GetBrowserCtrl()->TriggerTimerTimer();
    EXPECT_EQ(window->MainCtrl()->GetBrowserCtrl()->DockedController(), nullptr);
    EXPECT_FALSE(window->PrintPreviewToolButton->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return preview.isNull(); }));
}

}  // namespace
