// The single-test view and the controllers with real widgets, offscreen.
#include "AnalysisFixture.h"
#include "analysis/AnalysisChartView.h"
#include "analysis/BodyPicture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CChartCursors.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/TViewSingleForm.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScatterSeries>
#include <QStackedWidget>
#include "analysis/PageTabs.h"
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// Charts without fonts draw no text and say nothing.
TEST(AnalysisViews, FontsAreInstalled) { EXPECT_FALSE(QFontInfo(QFont()).family().isEmpty()); }

// Each test opens a CAnalyzeCtrl on its own test object and inspects the single-test view it
// builds.
class SingleViewTest : public ::testing::Test {
protected:
    // The controller owns a new test constructed from *f.test, so what the view does to it stays
    // away from the fixture's object.
    std::unique_ptr<CAnalyzeCtrl> Open() {
        return std::make_unique<CAnalyzeCtrl>(std::make_unique<CKyrCompleteVavovuTest>(*f.test), nullptr);
    }
    // Adds each boolean comparison, giving the number of series of that type now in the chart.
    int CountSeries(QChart* chart, QAbstractSeries::SeriesType type) {
        int n = 0;
        for (QAbstractSeries* s : chart->series()) n += s->type() == type;
        return n;
    }
    // Declared before f, so it is constructed before the fixture and destroyed after it.
    PointNumbers points;  // the numbers it checks are written with "."
    AnalysisFixture f;
};

TEST_F(SingleViewTest, ShowsHeaderTabsAndGridOfTheTest) {
    f.AddSegments();
    auto ctrl = Open();
    TViewSingleForm* view = ctrl->SingleForm;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ctrl->GetForm(), view);
    EXPECT_EQ(ctrl->GetHeaderPanel(), view->HeaderPanel);
    EXPECT_EQ(view->PersonTestedLabel->text(), "Berger Anna");
    EXPECT_EQ(view->InfoMemo->toPlainText(), "nach dem Training\n");
    EXPECT_EQ(view->ViewPC->count(), kSingleTestPageCount);
    EXPECT_EQ(view->ViewPC->currentIndex(), kFatPercentPage);
    EXPECT_TRUE(view->ViewPC->isTabVisible(kSegmentalPage));
    EXPECT_FALSE(view->ViewPC->tabIcon(kFatPercentPage).isNull());
    EXPECT_TRUE(view->ViewPC->tabIcon(kFatMassPage).isNull());
    // Grid holds one entry more than the table has rows; the checks below read the first data cell
    // and the value column's header.
    ASSERT_EQ(view->VSingleSG->rowCount() + 1, int(view->Grid.size()));
    EXPECT_EQ(view->VSingleSG->item(0, 0)->text(), "Alter");
    EXPECT_EQ(view->VSingleSG->horizontalHeaderItem(1)->text(), "Wert");
    EXPECT_EQ(view->ViewChart->Shown().Kind, ChartKind::Bands);
}

TEST_F(SingleViewTest, LeavingTheBmiPageRemovesItsSeries) {
    auto ctrl = Open();
    TViewSingleForm* view = ctrl->SingleForm;
    QChart* chart = view->ViewChart->chart();
    // The lines that bound the areas, of the bands shown first and of the
    // stacked areas, go with them.
    std::vector<QPointer<QLineSeries>> lines;
    // Collects the upper and lower boundary lines of every area series now in the chart; a
    // QPointer turns null when its series is destroyed, which the last check relies on.
    auto keepLines = [&] {
        for (QAbstractSeries* s : chart->series())
            if (auto* area = qobject_cast<QAreaSeries*>(s))
                for (QLineSeries* line : {area->upperSeries(), area->lowerSeries()})
                    if (line) lines.emplace_back(line);
    };
    // The first call collects the bands of the page shown on opening.
    keepLines();
    view->ViewPC->setCurrentIndex(kBmiPage);
    EXPECT_EQ(CountSeries(chart, QAbstractSeries::SeriesTypeArea), 6);
    EXPECT_EQ(CountSeries(chart, QAbstractSeries::SeriesTypeScatter), 1);
    keepLines();
    // The six BMI areas plus the first page's areas give more than 12 boundary lines.
    EXPECT_GT(lines.size(), 12u);
    view->ViewPC->setCurrentIndex(kFatMassPage);
    EXPECT_EQ(CountSeries(chart, QAbstractSeries::SeriesTypeArea), 0);
    EXPECT_EQ(CountSeries(chart, QAbstractSeries::SeriesTypeScatter), 0);
    EXPECT_EQ(CountSeries(chart, QAbstractSeries::SeriesTypePie), 1);
    // Every collected line must be destroyed when the page changes, not just detached from the
    // chart.
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const QPointer<QLineSeries>& l) { return l.isNull(); }));
}

TEST_F(SingleViewTest, SegmentalPageSwitchesBetweenChartAndPicture) {
    f.AddSegments();
    auto ctrl = Open();
    TViewSingleForm* view = ctrl->SingleForm;
    view->ViewPC->setCurrentIndex(kSegmentalPage);
    EXPECT_TRUE(view->analysisRadioGroup->isVisibleTo(view));
    view->SetAnalysisItem(kSegImpedance);
    // The value carries one decimal and a point as separator.
    EXPECT_EQ(view->picturePanel->rightArmText->text(), "312.0 Ohm");
    view->pictureRadioButton->setChecked(true);
    // Chart and picture share a QStackedWidget; the radio buttons only choose its current widget.
    auto* stack = qobject_cast<QStackedWidget*>(view->picturePanel->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), view->picturePanel);
    // Another page shows its chart; back on the segmental page the picture
    // stays as chosen.
    view->ViewPC->setCurrentIndex(kBodyWaterPage);
    EXPECT_EQ(stack->currentWidget(), view->ViewChart);
    EXPECT_FALSE(view->analysisRadioGroup->isVisibleTo(view));
    view->ViewPC->setCurrentIndex(kSegmentalPage);
    // The picture choice is kept by the view, so returning restores the picture, not the chart.
    EXPECT_EQ(stack->currentWidget(), view->picturePanel);
}

// The magnifier over the plot area, edges included; the hand while the right
// button is held, until the pointer leaves the plot area or a button is released.
TEST(ChartCursors, MagnifierInsideTheAxesAndTheHandWhileMoving) {
    AnalysisChartView view;
    view.resize(600, 400);
    AnalysisFixture f;
    view.Show(SingleTestCharts(*f.test, true).ShowBmi());
    view.show();
    // Processing events lays the chart out so plotArea has its final geometry before the positions
    // below are taken from it.
    QApplication::processEvents();
    CChartCursors& cursors = CChartCursors::Instance();
    // CChartCursors is one shared instance; Attach connects it to this view.
    cursors.Attach(&view);
    QWidget* port = view.viewport();
    const QRect plot = view.chart()->plotArea().toRect();
    // -1 stands for no override cursor on the application.
    auto overrideShape = [] { return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1; };

    QTest::mouseMove(port, plot.center());
    EXPECT_EQ(port->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(port, plot.topLeft());
    EXPECT_EQ(port->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(port, plot.bottomLeft() + QPoint(-20, 0));  // onto the axis labels
    EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);

    // A right press starts moving even over the axis labels, and the hand is set as the
    // application's override cursor rather than on the viewport.
    QTest::mousePress(port, Qt::RightButton, {}, plot.bottomLeft() + QPoint(-20, 0));
    EXPECT_TRUE(cursors.Moving());
    EXPECT_EQ(overrideShape(), Qt::ClosedHandCursor);
    QTest::mouseMove(port, plot.center());
    EXPECT_EQ(overrideShape(), Qt::ClosedHandCursor);
    // Leaving the plot area ends moving without a release and removes the override cursor.
    QTest::mouseMove(port, plot.topRight() + QPoint(30, 0));
    EXPECT_FALSE(cursors.Moving());
    EXPECT_EQ(overrideShape(), -1);

    // Pressing and releasing inside the plot area also ends moving and brings the magnifier back.
    QTest::mousePress(port, Qt::RightButton, {}, plot.center());
    QTest::mouseRelease(port, Qt::RightButton, {}, plot.center());
    EXPECT_FALSE(cursors.Moving());
    EXPECT_EQ(overrideShape(), -1);
    EXPECT_EQ(port->cursor().shape(), Qt::BitmapCursor);
}

// Reports draw the charts of other pages, then the view goes back to its page.
class ScriptedReport : public AnalysisReport {
public:
    // log_ is a reference, so the vector passed in must outlive the report.
    explicit ScriptedReport(bool accepted, std::vector<std::string>& log) : accepted_(accepted), log_(log) {}
    // Stands for the chooser's answer; when false neither Preview nor Print is logged.
    bool Accepted() const override { return accepted_; }
    void Preview() override { log_.push_back("preview"); }
    void Print() override { log_.push_back("print"); }

private:
    bool accepted_;
    std::vector<std::string>& log_;
};

TEST_F(SingleViewTest, PrintDispatchRestoresThePageAndReportsFailures) {
    ScopedMessageBox box;
    std::vector<std::string> log;
    auto ctrl = Open();
    TViewSingleForm* view = ctrl->SingleForm;
    view->ViewPC->setCurrentIndex(kBodyWaterPage);
    bool accepted = false;
    // SingleReport is a static hook that makes the report; this one switches to the BMI page as
    // drawing another page would, so the test sees whether Print brings the page back.
    CAnalyzeCtrl::SingleReport = [&](CAnalyzeCtrl& c) {
        c.SingleForm->ViewPC->setCurrentIndex(kBmiPage);
        return std::make_unique<ScriptedReport>(accepted, log);
    };
    ctrl->Print(true);
    EXPECT_TRUE(log.empty());  // the chooser was cancelled
    // After the cancelled report the view is back on the water page with its pie chart.
    EXPECT_EQ(view->ViewPC->currentIndex(), kBodyWaterPage);
    EXPECT_EQ(view->ViewChart->Shown().Kind, ChartKind::Pie);
    accepted = true;
    ctrl->Print(true);
    ctrl->Print(false);
    // Print(true) led to Preview and Print(false) to Print.
    EXPECT_EQ(log, (std::vector<std::string>{"preview", "print"}));

    CAnalyzeCtrl::SingleReport = [](CAnalyzeCtrl&) -> std::unique_ptr<AnalysisReport> {
        throw std::runtime_error("Kein Drucker");
    };
    // Print catches the exception from the hook and shows its message once.
    ctrl->Print(false);
    ASSERT_EQ(box.recorder->texts.size(), size_t(1));
    EXPECT_EQ(box.recorder->texts[0], "Kein Drucker");
    // The hook is static and would stay set for later tests.
    CAnalyzeCtrl::SingleReport = nullptr;
}

TEST_F(SingleViewTest, TheVM810SheetOnlyWithItsSetting) {
    f.test->SetModel("VM-810 Pro");
    auto ctrl = Open();
    Settings& settings = Settings::GetInstance();
    // Settings is a shared instance, so the flag is saved and put back; EXPECT rather than ASSERT
    // lets the restore run even when a check fails.
    const bool saved = settings.PrintVM810PreparedReport;
    settings.PrintVM810PreparedReport = true;
    EXPECT_TRUE(ctrl->PrintsVM810Sheet(settings));
    settings.PrintVM810PreparedReport = false;
    EXPECT_FALSE(ctrl->PrintsVM810Sheet(settings));
    settings.PrintVM810PreparedReport = saved;
}

// The base export with a scripted save dialog.
class ScriptedExport : public CBaseWithFormCtrl {
public:
    QWidget* GetForm() override { return nullptr; }
    bool answer = true;
    std::string name;
    int filter = 1;

protected:
    // Replaces the save dialog: hands back the scripted name and filter and whether it was
    // accepted.
    bool RunSaveDialog(const std::string&, const std::string&, std::string& fileName, int& filterIndex) override {
        fileName = name;
        filterIndex = filter;
        return answer;
    }
};

TEST(ExportChoice, AnExistingFileIsConfirmedBeforeItIsChosen) {
    TempDir dir;
    ScopedMessageBox box;
    ScriptedExport ctrl;
    ctrl.name = (dir / "daten").string();
    ctrl.filter = 3;
    // A name without extension gets the filter's: filter 3 gives daten.txt with style Normal, and
    // no question is asked because no such file exists.
    ASSERT_TRUE(ctrl.Export());
    EXPECT_EQ(ctrl.ExportFileName, (dir / "daten.txt").string());
    EXPECT_EQ(ctrl.ExportStyle, "Normal");
    EXPECT_TRUE(box.recorder->texts.empty());

    // The name with its extension exists: No keeps the previous choice.
    TempDir::Write(dir / "bericht.xls", "alt");
    ctrl.name = (dir / "bericht").string();
    ctrl.filter = 2;
    // The queued No answers the overwrite question, so Export fails and ExportFileName keeps
    // daten.txt.
    box.recorder->answers.push_back(platform::MbResult::No);
    EXPECT_FALSE(ctrl.Export());
    ASSERT_EQ(box.recorder->texts.size(), size_t(1));
    EXPECT_NE(box.recorder->texts[0].find("bericht.xls"), std::string::npos);
    EXPECT_EQ(ctrl.ExportFileName, (dir / "daten.txt").string());
    // Yes accepts the existing file; filter 2 gives .xls with style SPSS.
    box.recorder->answers.push_back(platform::MbResult::Yes);
    EXPECT_TRUE(ctrl.Export());
    EXPECT_EQ(ctrl.ExportFileName, (dir / "bericht.xls").string());
    EXPECT_EQ(ctrl.ExportStyle, "SPSS");

    ctrl.answer = false;  // cancelled
    EXPECT_FALSE(ctrl.Export());
    EXPECT_EQ(ctrl.ExportStyle, "SPSS");
}

TEST(ComparisonCtrl, HoldsSortedCopiesAndTheSourceName) {
    AnalysisFixture f;
    CKyrCompleteVavovuTest earlier(*f.test);
    // Created 30 lower puts this test first in sort order although it is passed second.
    earlier.SetCreated(f.test->Created - 30);
    CKyrGroup group;
    group.SetName("Yoga");
    auto ctrl = std::make_unique<CComparisonCtrl>(
        std::vector<CKyrCompleteVavovuTest*>{f.test.get(), &earlier}, nullptr, "Yoga");
    ctrl->SetGroup(&group);
    ctrl->SetPerson(&f.person);
    ASSERT_EQ(ctrl->Tests.size(), size_t(2));
    EXPECT_EQ(ctrl->Tests[0]->Created, earlier.Created);
    // The controller holds test objects of its own, not the pointers passed in.
    EXPECT_NE(ctrl->Tests[0], &earlier);
    EXPECT_EQ(ctrl->Person, ctrl->Tests[0]->Person);
    group.SetName("Pilates");
    // Renaming the group afterwards leaves the controller's group named Yoga.
    EXPECT_EQ(ctrl->Group->Name, "Yoga");
    ASSERT_NE(ctrl->GetForm(), nullptr);
    EXPECT_NE(ctrl->GetHeaderPanel(), nullptr);
}

}  // namespace
