// Under a real X server (Xvfb): the main window with the single-test view
// docked, and a picture of every page of it for a segmental multi-frequency
// test and for a simple one.
#include "AnalysisFixture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/TViewSingleForm.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "browser/BrowserFixture.h"

#include <QDir>
#include <QRadioButton>
#include "analysis/PageTabs.h"
#include "support/StateWait.h"
#include <QTest>

namespace {

// Stores a segmental and a simple test for one person through the base fixture's data, then opens
// the main window on the same file and pictures each visible page of the single-test view.
class AnalysisXvfbTest : public BrowserTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        BrowserTest::SetUp();
        AnalysisFixture full;
        full.AddSegments();
        // Copied after AddSegments but before MakeSimple, so this test keeps every whole-body
        // value and all five segments.
        CKyrCompleteVavovuTest segmental(*full.test);
        segmental.SetPerson(anna);
        segmental.SetName("Segmental MF");
        segmentalId = data->AddTest(segmental)->ID;
        full.MakeSimple();
        CKyrCompleteVavovuTest simple(*full.test);
        simple.SetPerson(anna);
        simple.SetName("Einfach");
        simple.SetCreated(full.test->Created + 7);
        simple.SetTrunkSegment(nullptr);
        // Clearing the trunk slot and every type slot from 0 to 5 leaves the simple test with no
        // segments at all, whatever the copy carried over.
        for (int type = 0; type < 6; ++type) simple.SetSegmentOfType(type, nullptr);
        simpleId = data->AddTest(simple)->ID;
        annaId = anna->ID;
        // Both tests are stored before the base fixture's controller and data are released; the
        // main window then reads them from the same file.
        ctrl.reset();
        data.reset();
        window = ShowMainWindow(dir, File(), settings, passwords, {0, 0, 1270, 980});
        ASSERT_NE(window, nullptr);
        LayoutAndPaint();
    }
    void TearDown() override { window.reset(); }

    // Opens the test as "Auswerten" does and pictures each page it shows.
    void PictureEveryPage(int testId, const QString& name) {
        CAnalyzeCtrl* analysis = OpenTestInBrowser(*window, annaId, testId);
        ASSERT_NE(analysis, nullptr);
        ASSERT_EQ(analysis->Test->ID, testId);
        TViewSingleForm* view = analysis->SingleForm;
        LayoutAndPaint();
        EXPECT_TRUE(window->grab().save(Dir() + "/analysis-" + name + "-docked.png"));
        for (int page = 0; page < view->ViewPC->count(); ++page) {
            // Hidden tabs are skipped, so each picture shows a page this test offers.
            if (!view->ViewPC->isTabVisible(page)) continue;
            view->ViewPC->setCurrentIndex(page);
            LayoutAndPaint();
            // The page number is padded to two digits, e.g. page 3 of the simple test is saved as
            // analysis-simple-page03.png.
            const QString shot = Dir() + QString("/analysis-%1-page%2").arg(name).arg(page, 2, 10, QChar('0'));
            EXPECT_TRUE(view->grab().save(shot + ".png"));
            // Only the segmental page has the graph and picture switch. It is pictured both ways,
            // and the graph is set back so the next page and the next test start from it.
            if (page != kSegmentalPage) continue;
            view->pictureRadioButton->setChecked(true);
            LayoutAndPaint();
            EXPECT_TRUE(view->grab().save(shot + "-picture.png"));
            view->graphRadioButton->setChecked(true);
        }
    }
    // Pictures go to the directory named by the environment variable, or to the system's temporary
    // directory when it is unset.
    static QString Dir() { return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()); }

    int annaId = 0, segmentalId = 0, simpleId = 0;
    std::unique_ptr<Settings> settings;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> window;
};

}  // namespace

TEST_F(AnalysisXvfbTest, PicturesOfEveryPageOfASegmentalAndASimpleTest) {
    PictureEveryPage(segmentalId, "segmental");
    PictureEveryPage(simpleId, "simple");
}
