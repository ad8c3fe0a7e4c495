// Under a real X server (Xvfb): a person with ten tests, the history opened
// with the "Testhistorie" button, and a picture of every tab it shows.
#include "AnalysisFixture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/TViewAllForm.h"
#include "app/AppTestSupport.h"
#include "app/MainWindowXvfb.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "browser/BrowserFixture.h"
#include "browser/TBaseDBBrowserForm.h"
#include "support/RecordingMessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include "analysis/PageTabs.h"
#include "support/StateWait.h"
#include <QTableWidget>
#include <QTest>

namespace {

// Starts the real main window on a file holding Lena Sommer's ten tests, with no controller or
// data manager left open.
class HistoryXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        // Skipped rather than failed on other platform plugins, such as offscreen.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        BrowserTest::SetUp();
        CKyrPerson* lena = Person(back, "Sommer", "Lena");
        AnalysisFixture f;
        f.AddSegments();
        // Tests land two weeks apart. Weight and fat percent fall with a small wobble: k = 1 gives
        // 78.1 kg and 30.9 %, k = 2 gives 77.8 kg and 29.8 %.
        for (int k = 0; k < 10; ++k) {
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(lena);
            t.SetGender("F");
            t.SetName("LS - " + std::to_string(k + 1));
            t.SetCreated(platform::EncodeDateTime(2025, 1, 6, 18, 0, 0) + 14 * k);
            t.SetWeight(78.4 - 0.6 * k + (k % 3) * 0.3);
            t.SetFatPercent(31.2 - 0.7 * k + (k % 2) * 0.4);
            // Set after weight and fat percent, and FFM after fat mass, so each value follows from
            // the one before: 78.4 × 31.2 / 100 = 24.46 kg.
            t.SetFatMass(t.Weight * t.FatPercent / 100);
            t.SetFFM(t.Weight - t.FatMass);
            t.SetTBW(t.FFM * 0.73);
            t.SetImpedance(560 - 6 * k);
            t.SetMuscleMass(t.FFM * 0.93);
            // Tests 4 and 8 lack a BMI, so the BMI page shows only eight rows.
            if (k == 3 || k == 7) t.SetBMI(kNoValueD);  // entered by hand without it
            t.SetLegMuscleScore(90 + k);
            // Balances cycle through -1, 0 and 1, and alternate between 1 and 0.
            t.SetMuscleMassBalanceA(k % 3 - 1);
            t.SetMuscleMassBalanceL(1 - k % 2);
            // Only tests 5 to 10 keep their segments and ECW.
            if (k < 4) {  // an older analyser without segments
                t.SetECW(kNoValueD);
                for (int type = 0; type < 6; ++type) t.SetSegmentOfType(type, nullptr);
            }
            data->AddTest(t);
        }
        // The IDs are kept as ints because the test finds the persons again in the window's tree,
        // after ctrl and data are released.
        lenaId = lena->ID;
        evaId = eva->ID;
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, {0, 0, 1270, 980});
        ASSERT_NE(window, nullptr);
        LayoutAndPaint();
    }
    void TearDown() override { window.reset(); }
    // Pictures go to NIMBARA_SCREENSHOT_DIR when it is set, otherwise to the temporary directory.
    static QString Dir() { return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()); }

    int lenaId = 0, evaId = 0;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
};

}  // namespace

TEST_F(HistoryXvfbTest, PicturesOfEveryTabOfTenTests) {
    CKyrBDBBrowserCtrl* browser = window->MainCtrl()->GetBrowserCtrl();
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(2, lenaId)->index());
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->ViewAllButton, Qt::LeftButton);
    auto* history = dynamic_cast<CAnalyzeCtrl*>(browser->DockedController());
    ASSERT_NE(history, nullptr);
    TViewAllForm* view = history->AllForm;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(history->Tests.size(), size_t(10));
    EXPECT_EQ(view->StringGrid->rowCount(), 10);
    LayoutAndPaint();
    EXPECT_TRUE(window->grab().save(Dir() + "/history-docked.png"));
    // Rows 3 to 5 are selected, so every picture shows marked points.
    view->SelectRows(3, 5);
    for (int page = 0; page < view->ViewPC->count(); ++page) {
        if (!view->ViewPC->isTabVisible(page)) continue;
        view->ViewPC->setCurrentIndex(page);
        LayoutAndPaint();
        // Page numbers are padded to two digits, so page 3 is saved as history-page03.png.
        EXPECT_TRUE(view->grab().save(Dir() + QString("/history-page%1.png").arg(page, 2, 10, QChar('0'))));
    }
    view->ViewPC->setCurrentIndex(kHistSegmentalPage);
    view->analysisComboBox->setCurrentIndex(4);
    LayoutAndPaint();
    EXPECT_TRUE(view->grab().save(Dir() + "/history-page15-impedance.png"));

    // Eva Weber has no test: the history is refused and the view stays.
    ScopedMessageBox box;
    // A person without tests must not replace the docked history; one message is recorded instead.
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(2, evaId)->index());
    QTest::mouseClick(form->ViewAllButton, Qt::LeftButton);
    ASSERT_EQ(box.recorder->texts.size(), size_t(1));
    EXPECT_EQ(box.recorder->texts[0], "Nicht genügend Tests um zu vergleichen!");
    EXPECT_EQ(browser->DockedController(), history);
}
