// The history view with real widgets, offscreen: selection, marking and the
// removal of tests on each kind of page.
#include "ChartAxes.h"
#include "HistoryFixture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/HistoryChartView.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/TViewAllForm.h"
#include "model/DBTools.h"
#include "support/NumberLocale.h"
#include "support/RecordingMessageBox.h"

#include <QAction>
#include <QCategoryAxis>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QScrollBar>
#include "analysis/PageTabs.h"
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

class HistoryViewTest : public ::testing::Test {
protected:
    void Open(int count, bool segments = false) {
        h.AddTests(count, segments);
        OpenView();
    }
    // The view of the fixture's tests as they are now.
    void OpenView() {
        ctrl = std::make_unique<CAnalyzeCtrl>(h.tests, &h.f.person, nullptr);
        view = ctrl->AllForm;
        ASSERT_NE(view, nullptr);
    }
    // The names of the tests the view still holds.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (CKyrCompleteVavovuTest* t : ctrl->Tests) names.push_back(t->Name);
        return names;
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (int r = 0; r < view->StringGrid->rowCount(); ++r)
            texts.push_back(view->StringGrid->item(r, column)->text().toStdString());
        return texts;
    }
    std::vector<std::string> PointLabels() const {
        std::vector<std::string> labels;
        for (const HistoryPoint& p : view->ViewChart->Shown().Points) labels.push_back(p.Label);
        return labels;
    }
    void Page(int page) { view->ViewPC->setCurrentIndex(page); }
    static void DropSegments(CKyrCompleteVavovuTest& t) {
        for (int type = 0; type < 6; ++type) t.SetSegmentOfType(type, nullptr);
    }

    PointNumbers points;  // the numbers it checks are written with "."
    HistoryFixture h;
    std::unique_ptr<CAnalyzeCtrl> ctrl;
    TViewAllForm* view = nullptr;
    ScopedMessageBox box;
};

using Ints = std::vector<int>;
using Texts = std::vector<std::string>;

TEST_F(HistoryViewTest, OpensOnFatWithTheFirstTestSelected) {
    Open(4);
    EXPECT_EQ(ctrl->GetForm(), view);
    EXPECT_EQ(ctrl->GetHeaderPanel(), view->HeaderPanel);
    EXPECT_EQ(view->PersonTestedLabel->text(), "Berger Anna");
    EXPECT_EQ(view->SexLabel->text(), "Mann");
    EXPECT_EQ(view->CountLabel->text(), "4");
    EXPECT_EQ(view->windowTitle(), "Alle Tests ansehen - Berger Anna");
    EXPECT_EQ(view->ViewPC->count(), kHistoryPageCount);
    EXPECT_EQ(view->ViewPC->currentIndex(), kHistFatPercentPage);
    EXPECT_FALSE(view->ViewPC->isTabVisible(kHistSegmentalPage));
    EXPECT_TRUE(view->ViewPC->isTabVisible(kHistBmiPage));
    EXPECT_FALSE(view->analysisComboBox->isVisibleTo(view));
    EXPECT_EQ(view->Selection(), std::make_pair(1, 1));
    EXPECT_EQ(view->ViewChart->MarkedPoints(), Ints{0});
    EXPECT_EQ(view->StringGrid->horizontalHeaderItem(1)->text(), "Datum");
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(2), (Texts{"18.5 %", "19.0 %", "19.5 %", "20.0 %"}));
    EXPECT_EQ(view->ViewChart->Average()->count(), 2);
}

// Few tests are each named under their point, in the middle of its place,
// at every width the view takes.
TEST_F(HistoryViewTest, FewTestsAreEachNamedOnTheAxis) {
    Open(4);
    for (const int width : {0, 640, 1366}) {
        if (width) {
            view->resize(width, 600);
            view->show();
            view->grab();
        }
        EXPECT_EQ(BottomAxisLabels(*view->ViewChart), QStringList({"1", "2", "3", "4"})) << width;
    }
    const auto* axis = qobject_cast<QCategoryAxis*>(view->ViewChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionCenter);
    EXPECT_DOUBLE_EQ(axis->endValue("1"), 0.5);
}

// A printed chart of 2,000 weekly tests: its line runs through each pixel
// column's lowest and highest test (and the first and the last), so that no
// peak is lost while the chart costs what its width does; its axis names a
// few dozen tests. The view keeps every point, which the user clicks.
TEST_F(HistoryViewTest, APrintedChartOfThousandsOfTestsDrawsWhatItsColumnsShow) {
    h.AddTests(2000);
    for (int k = 0; k < 2000; ++k) h[k].SetWeight(70 + k % 7 + (k == 1234 ? 40 : 0) - (k == 77 ? 30 : 0));
    HistoryChart data = HistoryCharts(h.tests, &h.f.person, true).ForPage(kHistWeightPage, 0);
    ASSERT_EQ(data.Points.size(), 2000u);
    data.Title.clear();  // as printed
    constexpr int kColumns = 658;
    HistoryChartView printed;
    printed.SetColumns(kColumns);
    printed.Show(data);
    const QList<QPointF> line = printed.Tests()->points();
    EXPECT_LE(line.size(), 2 * kColumns + 2);
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(line.front(), QPointF(data.Points.front().X, data.Points.front().Y));
    EXPECT_EQ(line.back(), QPointF(data.Points.back().X, data.Points.back().Y));
    // Each column's range of weights, from all tests and from the line.
    const auto column = [](double x) { return int(std::floor((x + 0.5) / 2000 * kColumns)); };
    std::map<int, std::pair<double, double>> all, drawn;
    const auto widen = [](auto& ranges, int c, double y) {
        auto [it, fresh] = ranges.try_emplace(c, y, y);
        it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
    };
    for (const HistoryPoint& p : data.Points) widen(all, column(p.X), p.Y);
    for (int i = 0; i < line.size(); ++i) {
        if (i) {
            EXPECT_LT(line[i - 1].x(), line[i].x());  // in the tests' order
        }
        widen(drawn, column(line[i].x()), line[i].y());
    }
    EXPECT_EQ(drawn, all);
    // At each width the names are laid out whole in the picture taken at once.
    for (const int width : {300, 658, 3000}) {
        printed.resize(width, 370);
        printed.grab();
        EXPECT_LE(BottomAxisLabels(printed).size(), 40) << width;
        EXPECT_GE(BottomAxisLabels(printed).size(), 2) << width;
        for (QGraphicsItem* item : printed.scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
                EXPECT_FALSE(text->toPlainText().endsWith("...") || text->toPlainText().endsWith(QChar(0x2026)))
                    << width << " " << text->toPlainText().toStdString();
            }
        }
    }

    HistoryChartView shown;
    shown.Show(data);
    EXPECT_EQ(shown.Tests()->count(), 2000);
}

// Four tests on "Gewicht", row 2 removed: tests 1, 3 and 4 remain, numbered 1
// to 3; the average follows; the count in the header keeps the opening number.
TEST_F(HistoryViewTest, RemovingARowOfAllTestsRemovesItsTest) {
    Open(4);
    Page(kHistWeightPage);
    view->SelectRows(2, 2);
    view->Remove->trigger();
    EXPECT_EQ(Names(), (Texts{"AB - 1", "AB - 3", "AB - 4"}));
    EXPECT_EQ(view->TestCount, 3);
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
    EXPECT_EQ(Column(2), (Texts{"70.0 kg", "72.0 kg", "73.0 kg"}));
    EXPECT_EQ(PointLabels(), (Texts{"1", "2", "3"}));
    EXPECT_FLOAT_EQ(float(*view->ViewChart->Shown().Average), (70 + 72 + 73) / 3.0f);
    EXPECT_TRUE(view->ViewChart->MarkedPoints().empty());
    EXPECT_EQ(view->CountLabel->text(), "4");
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(h.owned.size(), size_t(4));  // nothing is deleted
}

// On a page that skips tests, row 2 shows the third test.
TEST_F(HistoryViewTest, RemovingARowOfSomeTestsRemovesTheTestItShows) {
    h.AddTests(4);
    h[1].SetBMI(kNoValueD);
    OpenView();
    Page(kHistBmiPage);
    EXPECT_EQ(Column(0), (Texts{"1", "3", "4"}));
    view->SelectRows(2, 2);
    view->RemoveClick();
    EXPECT_EQ(Names(), (Texts{"AB - 1", "AB - 2", "AB - 4"}));
    EXPECT_EQ(Column(0), (Texts{"1", "3"}));
    Page(kHistWeightPage);
    EXPECT_EQ(Column(0), (Texts{"1", "2", "3"}));
    EXPECT_TRUE(view->ViewPC->isTabVisible(kHistBmiPage));
}

// A segment row stands for the test above it; rows of a later refill that
// no test fills are empty, whatever an earlier tab wrote there.
TEST_F(HistoryViewTest, RemovingASegmentRowRemovesItsTest) {
    Open(3, true);
    // The first test has no segments (the view reads the controller's copies).
    DropSegments(*ctrl->Tests[0]);
    Page(kHistSegmentalPage);
    EXPECT_TRUE(view->analysisComboBox->isVisibleTo(view));
    ASSERT_EQ(view->StringGrid->rowCount(), 18);
    EXPECT_EQ(Column(0)[0], "2");
    EXPECT_EQ(Column(0)[6], "3");
    for (int r = 12; r < 18; ++r) EXPECT_EQ(view->StringGrid->item(r, 1)->text(), "") << r;
    view->SelectRows(9, 9);  // the left leg of test 3
    view->RemoveClick();
    EXPECT_EQ(Names(), (Texts{"AB - 1", "AB - 2"}));
    ASSERT_EQ(view->StringGrid->rowCount(), 12);
    EXPECT_EQ(Column(0)[0], "2");
    for (int r = 6; r < 12; ++r) EXPECT_EQ(view->StringGrid->item(r, 1)->text(), "") << r;
}

TEST_F(HistoryViewTest, RemovingEveryTestAsksFirstAndClosesTheView) {
    Open(3);
    view->show();
    view->SelectRows(1, 3);
    box.recorder->answers = {platform::MbResult::Cancel};
    view->RemoveClick();
    ASSERT_EQ(box.recorder->texts.size(), size_t(1));
    EXPECT_EQ(box.recorder->texts[0],
              "Sie möchten alle Tests auf der Graphik entfernen. Das wird das Fenster schließen.");
    EXPECT_EQ(Names().size(), size_t(3));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->StringGrid->rowCount(), 3);

    box.recorder->answers = {platform::MbResult::Ok};
    view->RemoveClick();
    EXPECT_TRUE(ctrl->Tests.empty());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(ctrl->GetForm(), view);  // alive until the browser docks another view
}

// The selected tests stay selected from tab to tab, also where the new tab
// skips some tests.
TEST_F(HistoryViewTest, TheSelectionGoesWithItsTestsAcrossTabs) {
    h.AddTests(5);
    h[1].SetVisceralScore(kNoValue);
    OpenView();
    Page(kHistWeightPage);
    view->SelectRows(2, 3);
    EXPECT_EQ(view->ViewChart->MarkedPoints(), (Ints{1, 2}));
    Page(kHistFatMassPage);
    EXPECT_EQ(view->Selection(), std::make_pair(2, 3));
    EXPECT_EQ(view->ViewChart->MarkedPoints(), (Ints{1, 2}));
    Page(kHistVisceralPage);  // test 2 has no score: only test 3's row and point
    EXPECT_EQ(view->Selection(), std::make_pair(2, 2));
    EXPECT_EQ(view->ViewChart->MarkedPoints(), (Ints{1}));
    Page(kHistLegMuscleScorePage);  // no test has a score: the grid has no test
    EXPECT_EQ(view->Selection(), std::make_pair(0, 0));
    EXPECT_TRUE(view->ViewChart->Shown().Points.empty());
    Page(kHistWeightPage);
    EXPECT_EQ(view->Selection(), std::make_pair(1, 1));
}

TEST_F(HistoryViewTest, ShiftClickOnAPointWidensTheSelection) {
    Open(6);
    Page(kHistWeightPage);
    view->SelectRows(2, 3);
    view->TestsClick(4, true);
    EXPECT_EQ(view->Selection(), std::make_pair(2, 5));
    EXPECT_EQ(view->ViewChart->MarkedPoints(), (Ints{1, 2, 3, 4}));
    // A click without Shift, as the chart reports it.
    const QPointF point(0, 70);
    emit view->ViewChart->Tests()->clicked(point);
    EXPECT_EQ(view->Selection(), std::make_pair(1, 1));
    EXPECT_EQ(view->ViewChart->MarkedPoints(), (Ints{0}));
    view->TestsClick(99, false);  // no such point: nothing changes
    EXPECT_EQ(view->Selection(), std::make_pair(1, 1));
}

TEST_F(HistoryViewTest, ClickingAPointOutOfSightScrollsItsRowToTheTop) {
    Open(80);
    view->resize(871, 481);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    Page(kHistWeightPage);
    EXPECT_EQ(view->StringGrid->rowAt(0), 0);
    view->TestsClick(30, false);
    EXPECT_EQ(view->StringGrid->rowAt(0), 30);
    // The value column makes room for the scroll bar, and takes it back once
    // every row fits.
    const int narrow = view->StringGrid->columnWidth(2);
    view->SelectRows(1, 75);
    view->RemoveClick();
    EXPECT_EQ(view->StringGrid->rowCount(), 5);
    EXPECT_EQ(view->StringGrid->columnWidth(2), narrow + view->StringGrid->verticalScrollBar()->sizeHint().width());
}

TEST_F(HistoryViewTest, TheSegmentChooserRefillsGridAndSeries) {
    Open(2, true);
    Page(kHistSegmentalPage);
    EXPECT_EQ(view->ViewChart->Shown().LeftAxisTitle, "Prozent (%)");
    view->analysisComboBox->setCurrentIndex(kSegImpedance);
    EXPECT_EQ(view->ViewChart->Shown().LeftAxisTitle, "Ohm");
    EXPECT_EQ(view->StringGrid->item(1, 2)->text(), "250 Ohm");
    ASSERT_EQ(view->ViewChart->Shown().Segments.size(), size_t(5));
    EXPECT_EQ(view->ViewChart->Shown().Segments[0].Points.size(), size_t(2));
    // A click on the grid marks nothing on this page.
    view->SelectRows(2, 2);
    EXPECT_TRUE(view->ViewChart->MarkedPoints().empty());
}

// Imperial heights stand on a fixed axis of feet with a tick per inch; the
// next tab's axis is automatic again.
TEST_F(HistoryViewTest, ImperialHeightsOnAnAxisOfFeet) {
    const bool saved = DBTools::SIPreferredFlag;
    DBTools::SIPreferredFlag = false;
    Open(2);
    auto leftAxis = [&] {
        const auto axes = view->ViewChart->chart()->axes(Qt::Vertical);
        return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.front());
    };
    Page(kHistHeightPage);
    QValueAxis* feet = leftAxis();
    ASSERT_NE(feet, nullptr);
    EXPECT_DOUBLE_EQ(feet->min(), 4);
    EXPECT_DOUBLE_EQ(feet->max(), 8);
    EXPECT_EQ(feet->minorTickCount(), 11);
    EXPECT_EQ(feet->titleText(), "Größe (ft,in)");
    EXPECT_EQ(Column(2)[0], "5' 9\"");
    Page(kHistWeightPage);
    QValueAxis* pounds = leftAxis();
    ASSERT_NE(pounds, nullptr);
    EXPECT_EQ(pounds->minorTickCount(), 4);
    EXPECT_LT(pounds->min(), 70 * 2.2026431718061673);
    EXPECT_GT(pounds->max(), 71 * 2.2026431718061673);
    EXPECT_EQ(pounds->titleText(), "Gewicht (lbs)");
    DBTools::SIPreferredFlag = saved;
}

// The report switches tabs while it copies the charts; the view comes back
// to its own tab, rebuilt.
TEST_F(HistoryViewTest, PrintingKeepsTheTabTheViewShowed) {
    struct Report : AnalysisReport {
        void Preview() override {}
        void Print() override {}
    };
    Open(3);
    Page(kHistWeightPage);
    CAnalyzeCtrl::HistoryReport = [&](CAnalyzeCtrl& c) {
        for (int page : {kHistHeightPage, kHistFatMassPage}) {
            c.AllForm->ViewPC->setCurrentIndex(page);
            c.AllForm->ViewPCChange();
        }
        return std::make_unique<Report>();
    };
    ctrl->Print(true);
    CAnalyzeCtrl::HistoryReport = nullptr;
    EXPECT_EQ(view->ViewPC->currentIndex(), kHistWeightPage);
    EXPECT_EQ(view->ViewChart->Shown().LeftAxisTitle, "Gewicht (kg)");
    EXPECT_EQ(Column(2)[0], "70.0 kg");
    EXPECT_TRUE(box.recorder->texts.empty());
}

}  // namespace
