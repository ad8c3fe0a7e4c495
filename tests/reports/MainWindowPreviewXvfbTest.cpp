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
#include "support/ModalAnswer.h"
#include "support/StateWait.h"
#include "support/StoredSegmentalTests.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTest>
#include <QToolButton>

namespace {

// The main window over the fixture's file, with the program's reports.
class MainWindowReportsTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        BrowserTest::SetUp();
    }
    // Once the test data is stored: the fixture's own connection closes and
    // the window opens over the file, active.
    void OpenWindow() {
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, {0, 0, 1270, 980});
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        InstallReports(AppPrinter());
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
};

class MainWindowPreviewTest : public MainWindowReportsTest {
protected:
    void SetUp() override {
        MainWindowReportsTest::SetUp();
        if (IsSkipped()) return;
        VM810Fixture f;
        f.AddBothLegs();
        CKyrCompleteVavovuTest stored(*f.test);
        stored.SetPerson(anna);
        testId = data->AddTest(stored)->ID;
        annaId = anna->ID;
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        saved = Settings::GetInstance().PrintVM810PreparedReport;
        Settings::GetInstance().PrintVM810PreparedReport = true;
    }
    void TearDown() override {
        Settings::GetInstance().PrintVM810PreparedReport = saved;
        CAnalyzeCtrl::VM810Report = nullptr;
        MainWindowReportsTest::TearDown();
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

// "Druck Vorschau" on the docked history of 300 tests: the real chooser is
// answered with a click on OK, and while the report is made the screen shows
// the main window drawn anew where the chooser was (no dialog left behind)
// with the progress window over it. A picture of that moment stays for a look.
class LongHistoryPreviewTest : public MainWindowReportsTest {
protected:
    void SetUp() override {
        MainWindowReportsTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(StoreSegmentalTests(*data->GetDatabase(), {anna}, 300));
        annaId = anna->ID;
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
    }
    void TearDown() override {
        CAnalyzeCtrl::HistoryReport = nullptr;
        MainWindowReportsTest::TearDown();
    }

    int annaId = 0;
};

// Watches the progress window's bar: when it moves the first time (the
// window stands drawn on screen by then), compares the screen where the
// chooser stood with the main window's own drawing.
class ChooserPlaceCheck : public QObject {
public:
    explicit ChooserPlaceCheck(QWidget* mainWindow) : main_(mainWindow) { qApp->installEventFilter(this); }
    ~ChooserPlaceCheck() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QProgressBar*>(watched);
        if (event->type() == QEvent::Paint && bar && bar->window()->objectName() == "WorkProgress" && !checked &&
            bar->value() > 0)
            Check(bar->window());
        return false;
    }
    void Check(QWidget* progress) {
        checked = true;
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screen.save(QString::fromStdString(PictureDir().string()) + "/report-history-in-the-making.png");
        const QImage drawn = main_->grab().toImage();
        const QRect over = progress->frameGeometry();
        for (int y = chooser.top(); y <= chooser.bottom(); y += 3)
            for (int x = chooser.left(); x <= chooser.right(); x += 3) {
                if (over.contains(x, y)) continue;
                const QPoint local = main_->mapFromGlobal(QPoint(x, y));
                ++compared;
                differing += screen.pixel(x, y) != drawn.pixel(local);
            }
    }
    QRect chooser;
    bool checked = false;
    int compared = 0, differing = 0;

private:
    QWidget* main_;
};

TEST_F(LongHistoryPreviewTest, TheChoosersPlaceIsDrawnAnewWhileTheReportIsMade) {
    window->MainCtrl()->ShowTestHistory(window->MainCtrl()->GetDataManager()->FindPerson(annaId));
    auto* history = dynamic_cast<CAnalyzeCtrl*>(window->MainCtrl()->GetBrowserCtrl()->DockedController());
    ASSERT_NE(history, nullptr);
    LayoutAndPaint();
    auto* grid = history->GetForm()->findChild<QAbstractItemView*>();
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));  // the view that prints
    LayoutAndPaint();

    ChooserPlaceCheck check(window.get());
    WhenModal([&check](QWidget* chooser) {
        check.chooser = chooser->frameGeometry();
        auto* ok = chooser->findChild<QPushButton*>("OKButton");
        if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(window->PrintPreviewToolButton->isEnabled());
    QTest::mouseClick(window->PrintPreviewToolButton, Qt::LeftButton);
    ASSERT_TRUE(check.checked);
    EXPECT_GT(check.compared, 100);
    EXPECT_LE(check.differing, check.compared / 50) << check.differing << " of " << check.compared;
    const std::vector<TFKyrReportPreviewForm*> previews = OpenPreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0]->parentWidget(), window.get());
    previews[0]->close();
}

}  // namespace
