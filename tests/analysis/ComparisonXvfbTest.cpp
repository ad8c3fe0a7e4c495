// Under a real X server (Xvfb): the comparison of four tests and the history
// of a group by months, opened from the main window as the user does, with a
// picture of every page.
#include "AnalysisFixture.h"
#include "DockedViewXvfb.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/TComparisonForm.h"
#include "analysis/TGroupHistoryForm.h"
#include "analysis/TextGridTable.h"
#include "app/AppTestSupport.h"
#include "app/MainWindowXvfb.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "browser/BrowserFixture.h"
#include "support/RecordingMessageBox.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include "analysis/PageTabs.h"
#include <QTest>

namespace {

// Fixture: stores four tests of the fixture's person `tom` in the browser database, then opens the
// main window over that file, so every test starts from the same data and window.
class ComparisonXvfbTest : public DockedViewXvfbTest {
protected:
    void SetUp() override {
        // The grabs and the main window need the xcb platform, so any other Qt platform skips the
        // whole fixture before anything is stored.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        BrowserTest::SetUp();
        // Four tests of Tom Adler over four months, the last two segmental,
        // the third entered by hand as athletic.
        const double weights[] = {84.5, 82.0, 80.4, 78.9};
        // The creation times ascend with the index, so a comparison sorted by date lists the tests
        // as "Tom 1" to "Tom 4".
        const platform::TDateTime days[] = {platform::EncodeDateTime(2024, 10, 10, 18, 0, 0),
                                            platform::EncodeDateTime(2024, 11, 12, 9, 15, 0),
                                            platform::EncodeDateTime(2024, 12, 30, 17, 30, 0),
                                            platform::EncodeDateTime(2025, 1, 2, 8, 0, 0)};
        const double fat[] = {26.0, 24.1, 22.8, 21.5};
        // Each test gets its own fixture; from index 2 on it also carries segments, which is why
        // the comparison later loads two segment rows.
        for (int i = 0; i < 4; ++i) {
            AnalysisFixture f;
            if (i >= 2) f.AddSegments();
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(tom);
            t.SetName("Tom " + std::to_string(i + 1));
            t.SetCreated(days[i]);
            t.SetWeight(weights[i]);
            t.SetFatPercent(fat[i]);
            // Fat mass and fat-free mass come from weight and percentage, so they add up to the
            // weight: the first test gives 84.5 * 26.0 / 100 = 21.97 kg fat and 84.5 - 21.97 =
            // 62.53 kg fat-free.
            t.SetFatMass(weights[i] * fat[i] / 100);
            t.SetFFM(weights[i] - weights[i] * fat[i] / 100);
            t.SetBodyType(i == 2 ? 2 : 0);
            // AddTest returns the stored record; its ID, not the local copy's, is what the basket
            // test later puts into the list.
            CKyrCompleteVavovuTest* stored = data->AddTest(t);
            ASSERT_NE(stored, nullptr);
            tomTests.push_back(stored->ID);
        }
        // The IDs are kept as plain ints before OpenMainWindow resets the fixture's own
        // connection, and are later used to find tree nodes and list items.
        tomId = tom->ID;
        mayId = may->ID;
        evaId = eva->ID;
        yogaId = yoga->ID;
        OpenMainWindow({0, 0, 1270, 980});
    }
    // LayoutAndPaint runs before the grab so the picture shows the laid-out, painted widget; the
    // save result is checked so that an unwritable screenshot folder fails the test.
    void Picture(QWidget* w, const QString& name) {
        LayoutAndPaint();
        EXPECT_TRUE(w->grab().save(Dir() + "/" + name + ".png"));
    }

    int tomId = 0, evaId = 0, yogaId = 0, mayId = 0;
    std::vector<int> tomTests;
};

}  // namespace

TEST_F(ComparisonXvfbTest, ComparisonOfFourTestsFromTheMainWindow) {
    SelectNode(2, tomId);
    ASSERT_TRUE(window->Compare1->isEnabled());
    window->Compare1->trigger();
    auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    // All four stored tests of the selected person take part.
    ASSERT_EQ(comparison->Tests.size(), size_t(4));
    EXPECT_EQ(comparison->SourceName, "Adler Tom");
    EXPECT_NE(comparison->Person, nullptr);
    TComparisonForm* form = comparison->Form;
    EXPECT_EQ(form->SegmentStringGrid->rowCount(), 2);  // the segments were loaded
    Picture(window.get(), "comparison-docked");
    // Hidden tabs are skipped; the page number is padded to two digits, so page 3 gives
    // "comparison-page03".
    for (int page = 0; page < form->GCPageControl->count(); ++page) {
        if (!form->GCPageControl->isTabVisible(page)) continue;
        form->GCPageControl->setCurrentIndex(page);
        Picture(form, QString("comparison-page%1").arg(page, 2, 10, QChar('0')));
    }
    // Row 2 is the third test by date, so the label names "Tom 3".
    form->DataStringGrid->setCurrentCell(2, 0);
    EXPECT_EQ(form->AnalysisItemLabel->text(), "Tom 3");
}

TEST_F(ComparisonXvfbTest, GroupHistoryByMonthsFromTheBrowser) {
    // A fixed clock makes the range of months independent of when the run happens; TearDown puts
    // platform::Now back.
    CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2025, 1, 15, 12, 0, 0); };
    SelectNode(1, yogaId);
    auto* button = window->findChild<QPushButton*>("GroupHistoryButton");
    ASSERT_NE(button, nullptr);
    LayoutAndPaint();
    // The button must be laid out before isVisible can be true, hence the LayoutAndPaint above.
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    auto* history = dynamic_cast<CGroupAnalyzeCtrl*>(Browser()->DockedController());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->Tests.size(), size_t(6));  // Tom's four and Anna's two
    TGroupHistoryForm* form = history->Form;
    form->SetPeriodKind(kMonths);
    EXPECT_EQ(form->DataStringGrid->horizontalHeaderItem(0)->text(), "Monat / Jahr");
    // May and June 2024, and Tom's four months up to January 2025.
    ASSERT_EQ(form->DataStringGrid->rowCount(), 6);
    // Rows run from the earliest month to the latest, so the first and last rows bound the range.
    EXPECT_EQ(form->DataStringGrid->item(0, 0)->text(), "5 / 2024");
    EXPECT_EQ(form->DataStringGrid->item(5, 0)->text(), "1 / 2025");
    Picture(window.get(), "grouphistory-months-docked");
    for (int page = 0; page < form->ViewPC->count(); ++page) {
        form->ViewPC->setCurrentIndex(page);
        Picture(form, QString("grouphistory-months-page%1").arg(page));
    }
}

// The recording message box collects both refusals instead of showing dialogs, and no view is
// docked afterwards.
TEST_F(ComparisonXvfbTest, TooFewTestsAreRefusedAndTheDockedViewStays) {
    ScopedMessageBox box;
    SelectNode(2, evaId);
    window->Compare1->trigger();
    Browser()->ShowGroupHistory();  // Rücken: Eva alone, without tests
    EXPECT_EQ(box.recorder->texts,
              (std::vector<std::string>{"Nicht genügend Tests um zu vergleichen!",
                                        "Nicht genügend Tests um zu vergleichen!"}));
    EXPECT_EQ(Browser()->DockedController(), nullptr);
}

// Only the tests listed in the basket count, whatever is selected; they are
// compared by date, with neither person nor group.
TEST_F(ComparisonXvfbTest, TheBasketsTestsAreComparedByDate) {
    SelectNode(2, tomId);
    Browser()->ShowInfoPanel(-2);
    // The list model is emptied first, so only the four items added below are in the basket.
    Browser()->ListModel().Clear();
    auto add = [&](int kind, int id, const char* caption) {
        CKyrListItem item;
        item.Kind = kind;
        item.ID = id;
        item.Caption = caption;
        Browser()->AddListItem(item);
    };
    // Only the kind-3 items become tests: the kind-2 person item adds none, so three tests remain.
    add(3, tomTests[3], "Tom 4");
    add(2, evaId, "Weber Eva");
    add(3, mayId, "Mai");
    add(3, tomTests[0], "Tom 1");
    window->MainCtrl()->CompareTests();
    auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->SourceName, "Sammeltopf");
    EXPECT_EQ(comparison->Person, nullptr);
    EXPECT_EQ(comparison->Group, nullptr);
    ASSERT_EQ(comparison->Tests.size(), size_t(3));
    // The tests are sorted by creation time, so "Mai" comes first and "Tom 4" last.
    EXPECT_EQ(comparison->Tests[0]->Name, "Mai");
    EXPECT_EQ(comparison->Tests[2]->Name, "Tom 4");
    EXPECT_EQ(comparison->Form->FromLabel->text(), "Sammeltopf");
    Picture(window.get(), "comparison-basket-docked");
}
