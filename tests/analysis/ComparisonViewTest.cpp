// The comparison and group history views with real widgets, offscreen.
#include "AnalysisFixture.h"
#include "ChartAxes.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/PointChartView.h"
#include "analysis/TComparisonForm.h"
#include "analysis/TGroupHistoryForm.h"
#include "analysis/TextGridTable.h"
#include "model/DBTools.h"
#include "support/DrawnAxisLabels.h"
#include "support/RecordingMessageBox.h"
#include "support/StateWait.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QScatterSeries>
#include "analysis/PageTabs.h"
#include <QTabWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Four tests of one person, a week apart; the second and the last with segments.
class ComparisonViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            AnalysisFixture& f = fixtures[i];
            if (i == 1 || i == 3) f.AddSegments();
            f.test->SetCreated(f.test->Created + 7.0 * (3 - i));  // handed over newest first
            f.test->SetName("Test " + std::to_string(i));
            f.test->SetWeight(70 + i);
            tests.push_back(f.test.get());
        }
    }
    std::unique_ptr<CComparisonCtrl> Open() { return std::make_unique<CComparisonCtrl>(tests, nullptr, "Berger Anna"); }

    PointNumbers points;  // the numbers it checks are written with "."
    AnalysisFixture fixtures[4];
    std::vector<CKyrCompleteVavovuTest*> tests;
};

TEST_F(ComparisonViewTest, OpensOnTheFatChartWithHeaderGridsAndTabs) {
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    EXPECT_EQ(form->FromLabel->text(), "Berger Anna");
    EXPECT_EQ(form->NumberOfItemsLabel->text(), "4");
    EXPECT_EQ(form->OldestCreatedLabel->text(), "12.12.2024 09:30:00");
    EXPECT_EQ(form->YoungestCreatedLabel->text(), "02.01.2025 09:30:00");
    EXPECT_EQ(form->AnalysisItemLabel->text(), "XXXXXXXXXX");
    EXPECT_EQ(form->GCPageControl->currentIndex(), int(kFatSheet));
    EXPECT_TRUE(form->GCPageControl->isTabVisible(kSegmentalTabSheet));
    EXPECT_TRUE(form->GCPageControl->isTabVisible(kWHRTabSheet));
    EXPECT_EQ(form->CompareGChart->Shown().Title, "Vergleichen Fett %");
    EXPECT_FALSE(form->legendGroupBox->isHidden());
    EXPECT_TRUE(form->analysisRadioGroup->isHidden());
    // Oldest first: the grids number the tests as the controller sorted them.
    EXPECT_EQ(form->DataStringGrid->rowCount(), 4);
    EXPECT_EQ(form->DataStringGrid->item(0, 4)->text(), "73.0");
    EXPECT_EQ(form->SegmentStringGrid->rowCount(), 2);
    EXPECT_EQ(form->SegmentStringGrid->item(0, 0)->text(), "1");
    EXPECT_EQ(form->SegmentStringGrid->item(1, 0)->text(), "3");
}

TEST_F(ComparisonViewTest, EachTabDrawsItsPointsInTheirClassColours) {
    tests[2]->SetBodyType(2);  // unrated on the fat chart: purple
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    QChart* chart = form->CompareGChart->chart();
    auto* points = qobject_cast<QScatterSeries*>(chart->series().value(0));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 4);
    const QColor purple(128, 0, 128);
    const auto colourAt = [&](int i) {
        return points->pointConfiguration(i).value(QXYSeries::PointConfiguration::Color).value<QColor>();
    };
    EXPECT_EQ(colourAt(1), purple);  // the test handed over third is second by date
    EXPECT_NE(colourAt(0), purple);
    EXPECT_EQ(chart->series().size(), 2);  // the points and the mean line

    form->GCPageControl->setCurrentIndex(kWeightSheet);
    EXPECT_EQ(form->CompareGChart->Shown().Title, "Vergleichen Gewicht");
    form->GCPageControl->setCurrentIndex(kSegmentalTabSheet);
    EXPECT_TRUE(form->legendGroupBox->isHidden());
    EXPECT_FALSE(form->analysisRadioGroup->isHidden());
    EXPECT_EQ(chart->series().size(), 5);
    EXPECT_TRUE(chart->legend()->isVisible());
    form->SetAnalysisItem(4);
    EXPECT_EQ(form->SegmentStringGrid->item(0, 7)->text(), "27 Ohm");
    EXPECT_EQ(form->CompareGChart->Shown().Series[4].Points.at(0).Y, 27);
    form->GCPageControl->setCurrentIndex(kBMISheet);
    EXPECT_FALSE(chart->legend()->isVisible());
    EXPECT_EQ(chart->series().size(), 2);
}

TEST_F(ComparisonViewTest, SelectingARowNamesItsTestInTheHeader) {
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    form->DataStringGrid->setCurrentCell(2, 0);
    EXPECT_EQ(form->AnalysisItemLabel->text(), "Test 1");
    EXPECT_EQ(form->TestDateLabel->text(), "26.12.2024 09:30:00");
    form->SegmentStringGrid->setCurrentCell(1, 0);  // the test numbered 3
    EXPECT_EQ(form->AnalysisItemLabel->text(), "Test 1");
    form->SegmentStringGrid->setCurrentCell(0, 0);
    EXPECT_EQ(form->AnalysisItemLabel->text(), "Test 3");
}

TEST_F(ComparisonViewTest, EachGridCopiesItselfToTheClipboard) {
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    ASSERT_EQ(form->DataStringGrid->actions().size(), 1);
    EXPECT_EQ(form->DataStringGrid->actions()[0]->text(), "In Zwischenablage kopieren");
    form->DataStringGrid->actions()[0]->trigger();
    const QString data = QApplication::clipboard()->text();
    EXPECT_EQ(data.count("\r\n"), 5);
    EXPECT_TRUE(data.startsWith("#\tBesitzer\tDatum\tGröße"));
    EXPECT_TRUE(data.endsWith("\r\n"));
    form->SegmentStringGrid->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().count("\r\n"), 3);
    EXPECT_EQ(QApplication::clipboard()->text().split("\r\n")[1].count('\t'), 7);
}

// The test axis names each test where few are compared, at every width the
// view takes, on the points as before.
TEST_F(ComparisonViewTest, FewTestsAreEachNamedOnTheAxis) {
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    for (const int width : {0, 640, 1366}) {
        if (width) {
            form->resize(width, 700);
            form->show();
            form->grab();  // lays the view out at that width
        }
        EXPECT_EQ(BottomAxisLabels(*form->CompareGChart), QStringList({"1", "2", "3", "4"})) << width;
    }
    const auto* axis = qobject_cast<QCategoryAxis*>(form->CompareGChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(axis->endValue(QString::number(i + 1)), i);
}

// A group of 6,000 tests: every test is a point and counts in the mean, but
// the axis names a few dozen of them at most, at round test numbers, at any
// width (one label per test took seconds and hundreds of megabytes to lay out).
TEST(ComparisonView, ThousandsOfTestsGetAFewDozenRoundTestNumbers) {
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    std::vector<CKyrCompleteVavovuTest*> tests;
    for (int i = 0; i < 6000; ++i) {
        owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
        owned.back()->SetCreated(f.test->Created + i);
        owned.back()->SetFatPercent(15 + i % 20);
        tests.push_back(owned.back().get());
    }
    CComparisonCtrl ctrl(tests, nullptr, "Kurs groß");
    TComparisonForm* form = ctrl.Form;
    auto* points = qobject_cast<QScatterSeries*>(form->CompareGChart->chart()->series().value(0));
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->count(), 6000);
    for (const int width : {0, 400, 1366, 3840}) {
        SCOPED_TRACE(width);
        if (width) {
            form->resize(width, 700);
            form->show();
            form->grab();
        }
        const QStringList labels = BottomAxisLabels(*form->CompareGChart);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_LE(labels.size(), 40);
        const int step = labels[0].toInt();
        EXPECT_EQ(step % 100, 0) << step;
        for (int k = 0; k < labels.size(); ++k) EXPECT_EQ(labels[k].toInt(), (k + 1) * step);
    }
}

// Every test number the axis holds is drawn whole and apart from its
// neighbours, for groups of every size at the widths of common screens, on
// the fat chart the view opens with and on one whose left axis takes more of
// the width. At 600 tests on a laptop's 1366 pixels the chart once cut 26 of
// its 30 numbers to "...".
TEST(ComparisonView, EveryTestNumberOnTheAxisIsDrawnWhole) {
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    for (int i = 0; i < 10000; ++i) {
        owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
        owned.back()->SetCreated(f.test->Created + i);
        owned.back()->SetFatPercent(15 + i % 20);
        owned.back()->SetBMR(5000 + 10 * (i % 300));
    }
    for (const int count : {10, 99, 100, 200, 500, 600, 999, 1000, 2000, 6000, 10000}) {
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (int i = 0; i < count; ++i) tests.push_back(owned[std::size_t(i)].get());
        CComparisonCtrl ctrl(tests, nullptr, "Kurs groß");
        TComparisonForm* form = ctrl.Form;
        form->show();
        for (const int page : {kFatSheet, kBMRSheet}) {
            form->GCPageControl->setCurrentIndex(page);
            for (const int width : {800, 1024, 1366, 1920}) {
                SCOPED_TRACE(std::to_string(count) + " tests, page " + std::to_string(page) + ", " +
                             std::to_string(width) + " px");
                form->resize(width, 700);
                LayoutAndPaint();
                EXPECT_EQ(BottomLabelsFault(*form->CompareGChart), "");
                const QStringList labels = BottomAxisLabels(*form->CompareGChart);
                EXPECT_GE(labels.size(), std::min(count, 5)) << "as many as there is room for";
                EXPECT_LE(labels.size(), 40);
            }
        }
    }
}

// The comparison's chart on its own, at every width from a narrow panel to a
// wide screen in steps of 8 pixels: the numbers it names are drawn whole
// wherever the chart is laid out. Each count of tests once had widths at
// which the chart cut most of its numbers to "...".
TEST(ComparisonView, TheTestNumbersFitTheChartAtEveryWidth) {
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    for (int i = 0; i < 10000; ++i) {
        owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
        owned.back()->SetFatPercent(15 + i % 20);
    }
    PointChartView view;
    view.show();
    for (const int count : {10, 99, 100, 200, 500, 600, 999, 1000, 2000, 6000, 10000}) {
        std::vector<CKyrCompleteVavovuTest*> tests;
        for (int i = 0; i < count; ++i) tests.push_back(owned[std::size_t(i)].get());
        view.Show(ComparisonChart(kFatSheet, tests, true));
        LayoutAndPaint();  // the former chart's axis gone
        std::vector<int> cut;
        for (int width = 320; width <= 2000; width += 8) {
            view.resize(width, 400);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const std::string fault = BottomLabelsFault(view);
            if (!fault.empty()) cut.push_back(width);
            EXPECT_EQ(fault, "") << count << " tests, " << width << " px";
        }
        EXPECT_TRUE(cut.empty()) << count << " tests cut at " << ::testing::PrintToString(cut) << " px";
    }
}

TEST(ComparisonView, AnEmptySetSaysSoInsteadOfDrawing) {
    ScopedMessageBox box;
    CComparisonCtrl ctrl({}, nullptr, "Suche");
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{"Keine Tests in der Datenbank gefunden. Vergleich nicht möglich."});
    EXPECT_EQ(ctrl.Form->NumberOfItemsLabel->text(), "0");
    EXPECT_TRUE(ctrl.Form->CompareGChart->Shown().Series.empty());
}

// A report that leaves the view on another tab, as copying its charts does.
class TabMovingReport : public AnalysisReport {
public:
    explicit TabMovingReport(TComparisonForm& form) { form.GCPageControl->setCurrentIndex(kHeightSheet); }
    void Preview() override { ++shown; }
    void Print() override { ++shown; }
    static inline int shown = 0;
};

TEST_F(ComparisonViewTest, PrintingReturnsToTheTabItShowedAndReportsFailures) {
    ScopedMessageBox box;
    auto ctrl = Open();
    TComparisonForm* form = ctrl->Form;
    form->GCPageControl->setCurrentIndex(kBMRSheet);
    CComparisonCtrl::ComparisonReport = [](CComparisonCtrl& c) -> std::unique_ptr<AnalysisReport> {
        return std::make_unique<TabMovingReport>(*c.Form);
    };
    ctrl->Print(true);
    EXPECT_EQ(TabMovingReport::shown, 1);
    EXPECT_EQ(form->GCPageControl->currentIndex(), int(kBMRSheet));
    EXPECT_EQ(form->CompareGChart->Shown().Title, "Vergleichen Kaloriengrundumsatz");
    CComparisonCtrl::ComparisonReport = [](CComparisonCtrl&) -> std::unique_ptr<AnalysisReport> {
        throw std::runtime_error("Kein Drucker");
    };
    ctrl->Print(false);
    CComparisonCtrl::ComparisonReport = nullptr;
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Kein Drucker"});
}

// A group whose tests lie in two months of the year before today.
class GroupViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2022, 1, 5, 12, 0, 0); };
        const platform::TDateTime days[] = {platform::EncodeDate(2021, 11, 8), platform::EncodeDate(2021, 11, 9),
                                            platform::EncodeDate(2021, 12, 27), platform::EncodeDate(2022, 1, 1)};
        for (int i = 0; i < 4; ++i) {
            fixtures[i].test->SetCreated(days[i]);
            fixtures[i].test->SetWeight(80 - 2 * i);
            tests.push_back(fixtures[i].test.get());
        }
        group.SetName("Kurs A");
        group.AddPerson(fixtures[0].person);
    }
    void TearDown() override { CGroupAnalyzeCtrl::Clock = [] { return platform::Now(); }; }

    PointNumbers points;  // the numbers it checks are written with "."
    AnalysisFixture fixtures[4];
    std::vector<CKyrCompleteVavovuTest*> tests;
    CKyrGroup group;
};

TEST_F(GroupViewTest, WeeksFirstThenMonthsAndYearsByTheChoice) {
    CGroupAnalyzeCtrl ctrl(group, nullptr, tests);
    TGroupHistoryForm* form = ctrl.Form;
    EXPECT_EQ(form->GroupNameLabel->text(), "Kurs A");
    EXPECT_EQ(form->PersonCountLabel->text(), "1");
    EXPECT_EQ(form->TestCountLabel->text(), "4");
    EXPECT_EQ(form->OldestDateLabel->text(), "08.11.2021");
    EXPECT_EQ(form->ViewPC->currentIndex(), int(kGroupFatPercentPage));
    EXPECT_EQ(ctrl.GetCurrentPeriod(kWeeks) - ctrl.GetFirstPeriod(kWeeks), 8);
    ASSERT_EQ(ctrl.Statistics.Size(), size_t(9));
    // Two weeks with tests: the one of 8 November and the one of 27 December
    // and 1 January; the week of today has none.
    ASSERT_EQ(form->DataStringGrid->rowCount(), 2);
    EXPECT_EQ(form->DataStringGrid->item(0, 0)->text(), "45 / 2021");
    EXPECT_EQ(form->DataStringGrid->item(1, 0)->text(), "52 / 2021");
    EXPECT_EQ(form->DataStringGrid->item(1, 1)->text(), "2");
    EXPECT_EQ(form->DataStringGrid->item(1, 3)->text(), "-4.0");
    EXPECT_EQ(form->DataStringGrid->item(1, 3)->background().color(), QColor(192, 220, 192));
    EXPECT_EQ(form->DataStringGrid->columnCount(), kGroupGridColumns);
    EXPECT_TRUE(form->DataStringGrid->isColumnHidden(10));
    EXPECT_FALSE(form->DataStringGrid->isColumnHidden(9));

    form->SetPeriodKind(kMonths);
    EXPECT_EQ(form->DataStringGrid->horizontalHeaderItem(0)->text(), "Monat / Jahr");
    EXPECT_EQ(form->ViewChart->Shown().BottomAxisTitle, "Monat / Jahr");
    ASSERT_EQ(form->DataStringGrid->rowCount(), 3);
    EXPECT_EQ(form->DataStringGrid->item(0, 0)->text(), "11 / 2021");
    EXPECT_EQ(form->DataStringGrid->item(2, 0)->text(), "1 / 2022");
    EXPECT_EQ(form->GetPeriodLabel(2), "11 / 2021");

    form->SetPeriodKind(kYears);
    EXPECT_EQ(form->DataStringGrid->horizontalHeaderItem(0)->text(), "Jahr");
    EXPECT_EQ(form->DataStringGrid->item(0, 0)->text(), "2021");
    EXPECT_EQ(form->DataStringGrid->item(0, 1)->text(), "3");
}

TEST_F(GroupViewTest, TabsChooseTheMeanAndFitTheAxes) {
    CGroupAnalyzeCtrl ctrl(group, nullptr, tests);
    TGroupHistoryForm* form = ctrl.Form;
    EXPECT_FALSE(form->ViewChart->Shown().LeftRange);  // scaled by the chart until the first change
    form->ViewPC->setCurrentIndex(kGroupWeightPage);
    const PointChart& shown = form->ViewChart->Shown();
    EXPECT_EQ(shown.Title, "Kurs A - Gewicht Vergangenheitsdaten");
    ASSERT_EQ(shown.Series.at(0).Points.size(), size_t(2));
    EXPECT_DOUBLE_EQ(shown.Series[0].Points[0].Y, 79);
    EXPECT_DOUBLE_EQ(shown.Series[0].Points[1].Y, 75);
    ASSERT_TRUE(shown.LeftRange);
    EXPECT_DOUBLE_EQ(shown.LeftRange->Min, 74.6);
    EXPECT_DOUBLE_EQ(shown.LeftRange->Max, 79.4);
    EXPECT_EQ(form->ViewChart->chart()->series().size(), 1);
}

TEST_F(GroupViewTest, BackToWeeksGivesTheFirstStatisticsAgain) {
    CGroupAnalyzeCtrl ctrl(group, nullptr, tests);
    const PeriodStatistics first = ctrl.Statistics;
    ctrl.Form->SetPeriodKind(kMonths);
    EXPECT_NE(ctrl.Statistics.Size(), first.Size());
    ctrl.Form->SetPeriodKind(kWeeks);
    EXPECT_EQ(ctrl.Statistics.TestCounts, first.TestCounts);
    EXPECT_EQ(ctrl.Statistics.MeanWeights, first.MeanWeights);
    EXPECT_EQ(ctrl.Form->DataStringGrid->horizontalHeaderItem(0)->text(), "Woche / Jahr");
}

// The group report has no chooser: it always previews or prints, and the view
// returns to its tab afterwards.
class GroupTabMovingReport : public AnalysisReport {
public:
    GroupTabMovingReport(CGroupAnalyzeCtrl& c, int& shown) : shown_(shown) {
        c.Form->ViewPC->setCurrentIndex(kGroupWeightPage);
    }
    void Preview() override { ++shown_; }
    void Print() override { ++shown_; }

private:
    int& shown_;
};

TEST_F(GroupViewTest, PrintingReturnsToTheTabItShowed) {
    CGroupAnalyzeCtrl ctrl(group, nullptr, tests);
    ctrl.Form->ViewPC->setCurrentIndex(kGroupFatMassPage);
    int shown = 0;
    CGroupAnalyzeCtrl::GroupReport = [&shown](CGroupAnalyzeCtrl& c) {
        return std::make_unique<GroupTabMovingReport>(c, shown);
    };
    ctrl.Print(true);
    CGroupAnalyzeCtrl::GroupReport = nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ctrl.Form->ViewPC->currentIndex(), int(kGroupFatMassPage));
    EXPECT_EQ(ctrl.Form->ViewChart->Shown().Title, "Kurs A - Fettmasse Vergangenheitsdaten");
}

}  // namespace
