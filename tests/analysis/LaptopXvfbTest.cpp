// Under a real X server of a laptop's 1366 x 768 pixels, the main window
// filling the screen as a maximised one does: the docked analysis views reach
// every page they show with one click, never one they hide, and draw every
// chart text whole. Pictures of each view stay for a look.
#include "AnalysisFixture.h"
#include "DockedViewXvfb.h"
#include "analysis/AnalysisChartView.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/CGroupAnalyzeCtrl.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/HistoryChartView.h"
#include "analysis/HistoryPages.h"
#include "analysis/PageTabs.h"
#include "analysis/PointChartView.h"
#include "analysis/SingleTestPages.h"
#include "analysis/TComparisonForm.h"
#include "analysis/TGroupHistoryForm.h"
#include "analysis/TViewAllForm.h"
#include "analysis/TViewSingleForm.h"
#include "analysis/TextGridTable.h"
#include "app/AppPrinter.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/BrowserFixture.h"
#include "browser/TBaseDBBrowserForm.h"
#include "reports/Reports.h"
#include "reports/TComparisonReportForm.h"
#include "reports/TPrintItemsForm.h"
#include "support/StoredSegmentalTests.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QPieSeries>
#include <QPrinter>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QWheelEvent>

#include <set>

namespace {

class LaptopXvfbTest : public DockedViewXvfbTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
        BrowserTest::SetUp();
        // Ten tests of Lena Sommer, the last six segmental, none with a
        // metabolic age: every page of the history but that one.
        CKyrPerson* lena = Person(back, "Sommer", "Lena");
        for (int k = 0; k < 10; ++k) {
            AnalysisFixture f;
            if (k >= 4) f.AddSegments();
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(lena);
            t.SetGender("F");
            t.SetName("LS - " + std::to_string(k + 1));
            t.SetCreated(platform::EncodeDateTime(2025, 1, 6, 18, 0, 0) + 14 * k);
            t.SetWeight(78.4 - 0.6 * k);
            t.SetFatPercent(31.2 - 0.7 * k);
            t.SetFatMass(t.Weight * t.FatPercent / 100);
            t.SetFFM(t.Weight - t.FatMass);
            t.SetWaistCircum(97.0 + 0.1 * k);  // waist-hip ratios from 0,933 to 0,941
            t.SetHipCircum(104);
            if (k < 4) t.SetECW(kNoValueD);
            t.SetMetabolicAge(kNoValue);
            data->AddTest(t);
        }
        lenaId = lena->ID;
        tomId = tom->ID;
        yogaId = yoga->ID;
        const double tomWaists[] = {96.8, 97.2, 97.6, 97.8};  // waist-hip ratios 0,931 to 0,940
        for (int k = 0; k < 4; ++k) {  // the comparison's and the group history's
            AnalysisFixture f;
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(tom);
            t.SetName("Tom " + std::to_string(k + 1));
            t.SetCreated(platform::EncodeDateTime(2024, 10, 10 + k, 18, 0, 0));
            t.SetWaistCircum(tomWaists[k]);
            t.SetHipCircum(104);
            tomTests.push_back(data->AddTest(t)->ID);
        }
        // Two tests of an analyser that measures no impedance (it reports 1).
        CKyrPerson* mia = Person(back, "Klein", "Mia");
        for (int k = 0; k < 2; ++k) {
            AnalysisFixture f;
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(mia);
            t.SetName("Mia " + std::to_string(k + 1));
            t.SetCreated(platform::EncodeDateTime(2024, 11, 4 + k, 18, 0, 0));
            t.SetImpedance(1);
            data->AddTest(t);
        }
        miaId = mia->ID;
        // A maximised window: the screen less a desktop panel and the title bar.
        OpenMainWindow(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 0, -68));
    }
    void Picture(const QString& name) {
        LayoutAndPaint();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(Dir() + "/laptop-" + name + ".png"));
    }

    // Each page the view shows is one click away: its tab lies wholly within
    // the window, and a real click on it shows the page. Hidden pages have no
    // tab, and the wheel over the tabs takes the user nowhere.
    void ExpectEveryShownPageOneClickAway(PageTabs* tabs, const std::function<bool(int)>& shown) {
        const QRect inWindow(QPoint(0, 0), window->size());
        for (int page = 0; page < tabs->count(); ++page) {
            SCOPED_TRACE(tabs->tabText(page).toStdString());
            if (!shown(page)) {
                EXPECT_FALSE(tabs->isTabVisible(page));
                EXPECT_TRUE(tabs->tabRect(page).isEmpty());
                continue;
            }
            const QRect tab = tabs->tabRect(page);
            ASSERT_FALSE(tab.isEmpty());
            EXPECT_TRUE(inWindow.contains(QRect(tabs->mapTo(window.get(), tab.topLeft()), tab.size())));
            EXPECT_TRUE(tabs->visibleRegion().contains(tab));
            QTest::mouseClick(tabs->childAt(tab.center()), Qt::LeftButton);
            EXPECT_EQ(tabs->currentIndex(), page);
        }
        const int before = tabs->currentIndex();
        for (int turn = 0; turn < 25; ++turn) {
            QWheelEvent wheel(QPointF(tabs->tabRect(before).center()), QPointF(tabs->mapToGlobal(tabs->tabRect(before).center())),
                              QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(tabs->childAt(tabs->tabRect(before).center()), &wheel);
            EXPECT_TRUE(shown(tabs->currentIndex()));
        }
    }

    // No text of the chart is cut to "…" (Qt Charts writes three dots), and
    // the chart has the height that needs.
    static void ExpectChartTextsWhole(QChartView* view, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_GE(view->height(), 200);
        int texts = 0;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible()) continue;
            ++texts;
            const QString plain = text->toPlainText();
            EXPECT_FALSE(plain.endsWith("...") || plain.endsWith(QChar(0x2026))) << plain.toStdString();
        }
        EXPECT_GT(texts, 2);
    }

    // "Vergleiche" on the person's tests, as the menu does; the docked view.
    TComparisonForm* OpenComparison(int personId) {
        SelectNode(2, personId);
        window->Compare1->trigger();
        auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
        LayoutAndPaint();
        return comparison ? comparison->Form : nullptr;
    }

    // The texts of the left axis' labels from top to bottom, as the chart
    // draws them (left of the plot, upright: not the axis title).
    static std::vector<std::string> LeftAxisLabels(QChartView* view) {
        const QRectF plot = view->chart()->mapRectToScene(view->chart()->plotArea());
        std::vector<std::pair<double, std::string>> found;
        for (QGraphicsItem* item : view->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->sceneTransform().isRotating()) continue;
            const QRectF r = text->sceneBoundingRect();
            if (r.center().x() >= plot.left() || r.center().y() < plot.top() - 2 || r.center().y() > plot.bottom() + 2)
                continue;
            found.push_back({r.center().y(), text->toPlainText().toStdString()});
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> labels;
        for (const auto& [y, label] : found) labels.push_back(label);
        return labels;
    }
    // At least three labels, none twice, each with two decimals, within `lo` to `hi`.
    static void ExpectWaistHipLabels(QChartView* view, double lo, double hi) {
        const std::vector<std::string> labels = LeftAxisLabels(view);
        SCOPED_TRACE(::testing::PrintToString(labels));
        EXPECT_GE(labels.size(), 3u);
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size()) << "ticks told apart";
        for (const std::string& label : labels) {
            EXPECT_TRUE(QRegularExpression("^\\d[,.]\\d\\d$").match(QString::fromStdString(label)).hasMatch()) << label;
            const double value = QString::fromStdString(label).replace(',', '.').toDouble();
            EXPECT_GE(value, lo);
            EXPECT_LE(value, hi);
        }
    }

    int lenaId = 0, tomId = 0, yogaId = 0, miaId = 0;
    std::vector<int> tomTests;
};

}  // namespace

TEST_F(LaptopXvfbTest, ThePersonsHistoryOffersEveryPageItShowsWithOneClick) {
    SelectNode(2, lenaId);
    auto* form = window->findChild<TBaseDBBrowserForm*>();
    QTest::mouseClick(form->ViewAllButton, Qt::LeftButton);
    auto* history = dynamic_cast<CAnalyzeCtrl*>(Browser()->DockedController());
    ASSERT_NE(history, nullptr);
    TViewAllForm* view = history->AllForm;
    LayoutAndPaint();
    Picture("history");
    const std::vector<PageInfo> pages = HistoryPages(history->Tests);
    EXPECT_FALSE(pages[kHistMetabolicAgePage].Visible);  // a page the view hides
    ExpectEveryShownPageOneClickAway(view->ViewPC, [&](int page) { return pages[std::size_t(page)].Visible; });
    for (int page : {int(kHistWaistHipRatioPage), int(kHistBmrPage), int(kHistFatPercentPage)}) {
        QTest::mouseClick(view->ViewPC->childAt(view->ViewPC->tabRect(page).center()), Qt::LeftButton);
        LayoutAndPaint();
        ExpectChartTextsWhole(view->ViewChart, HistoryPageCaption(page));
        if (page == kHistWaistHipRatioPage) {
            Picture("history-whr");
            ExpectWaistHipLabels(view->ViewChart, 0.9, 0.96);  // ratios of 0,93 to 0,94
        }
    }
}

TEST_F(LaptopXvfbTest, TheSingleTestShowsEveryPageAndItsPieWithItsPercentages) {
    SelectNode(2, lenaId);
    int latest = 0;  // a segmental test with every value
    for (const auto& item : Browser()->ListModel().Items())
        if (item.Kind == 3) latest = std::max(latest, item.ID);
    CAnalyzeCtrl* analysis = OpenTestInBrowser(*window, lenaId, latest);
    ASSERT_NE(analysis, nullptr);
    TViewSingleForm* view = analysis->SingleForm;
    LayoutAndPaint();
    ExpectEveryShownPageOneClickAway(view->ViewPC, [&](int page) { return view->Pages[std::size_t(page)].Visible; });
    QTest::mouseClick(view->ViewPC->childAt(view->ViewPC->tabRect(kFatMassPage).center()), Qt::LeftButton);
    LayoutAndPaint();
    Picture("single-test-pie");
    auto* pie = view->ViewChart->chart()->series().isEmpty()
                    ? nullptr
                    : qobject_cast<QPieSeries*>(view->ViewChart->chart()->series().first());
    ASSERT_NE(pie, nullptr);
    // Each percentage stands inside its slice, so none falls off a small chart.
    for (QPieSlice* slice : pie->slices()) {
        EXPECT_TRUE(slice->isLabelVisible());
        EXPECT_EQ(slice->labelPosition(), QPieSlice::LabelInsideHorizontal) << slice->label().toStdString();
    }
    ExpectChartTextsWhole(view->ViewChart, "pie");
}

// Waist-hip ratios of 0,93 to 0,94: the axis labels its ticks with two
// decimals, each tick its own.
TEST_F(LaptopXvfbTest, TheComparisonShowsItsWaistHipAxisAndItsLegendWhole) {
    TComparisonForm* form = OpenComparison(tomId);
    ASSERT_NE(form, nullptr);
    ExpectEveryShownPageOneClickAway(form->GCPageControl, [&](int page) {
        return page == kSegmentalTabSheet ? form->Contents.Segments : ComparisonPageVisible(page, form->Contents);
    });
    QTest::mouseClick(form->GCPageControl->childAt(form->GCPageControl->tabRect(kWHRTabSheet).center()),
                      Qt::LeftButton);
    LayoutAndPaint();
    ASSERT_EQ(form->GCPageControl->currentIndex(), int(kWHRTabSheet));
    Picture("comparison-whr");
    ExpectChartTextsWhole(form->CompareGChart, "WHR");
    ExpectWaistHipLabels(form->CompareGChart, 0.9, 0.96);
    // Every legend line has the height of its text, descenders included.
    for (QLabel* label : form->legendGroupBox->findChildren<QLabel*>()) {
        EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        EXPECT_TRUE(label->visibleRegion().boundingRect().height() >= label->fontMetrics().height())
            << label->text().toStdString();
    }
}

TEST_F(LaptopXvfbTest, TheGroupHistoryChartHasTheHeightForItsAxisTitles) {
    CGroupAnalyzeCtrl::Clock = [] { return platform::EncodeDateTime(2025, 1, 15, 12, 0, 0); };
    SelectNode(1, yogaId);
    auto* button = window->findChild<QPushButton*>("GroupHistoryButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    auto* history = dynamic_cast<CGroupAnalyzeCtrl*>(Browser()->DockedController());
    ASSERT_NE(history, nullptr);
    TGroupHistoryForm* form = history->Form;
    LayoutAndPaint();
    Picture("group-history");
    ExpectEveryShownPageOneClickAway(form->ViewPC, [](int) { return true; });
    ExpectChartTextsWhole(form->ViewChart, "group history");
}


// "Vergleiche" on a group of 1,500 segmental tests, as the menu does: a window
// names the work over the redrawn main window while the tests load, and the
// docked chart shows every test as a point but names a few dozen, whole, on
// its axis. Pictures of both stay for a look.
TEST_F(LaptopXvfbTest, AGroupOfThousandsOfTestsIsComparedWithAFewDozenTestNumbers) {
    const QRect geometry = window->geometry();
    window.reset();  // the file is the fixture's again, for the group to be written
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    ASSERT_TRUE(database->Open(File()));
    data = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    CKyrGroup* large = Group("Kurs groß");
    std::vector<CKyrPerson*> persons;
    for (int p = 0; p < 30; ++p) persons.push_back(Person(large, "Teil " + std::to_string(p), "Eva"));
    ASSERT_TRUE(StoreSegmentalTests(*data->GetDatabase(), persons, 1500));
    const int largeId = large->ID;
    OpenMainWindow(geometry);

    SelectNode(1, largeId);
    LayoutAndPaint();  // the group's list drawn before the work starts
    bool progressSeen = false;
    QTimer::singleShot(0, [&] {  // runs in the one round of events the loading allows
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "WorkProgress" && w->isVisible()) {
                progressSeen = true;
                w->repaint();
                Picture("comparison-loading");
            }
    });
    window->Compare1->trigger();
    EXPECT_TRUE(progressSeen);
    auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->Tests.size(), 1500u);
    TComparisonForm* form = comparison->Form;
    Picture("comparison-1500");
    EXPECT_EQ(form->CompareGChart->Shown().Series.front().Points.size(), 1500u);
    const auto* axis = qobject_cast<QCategoryAxis*>(form->CompareGChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_LE(axis->count(), 40);
    EXPECT_GE(axis->count(), 5);
    ExpectChartTextsWhole(form->CompareGChart, "comparison of 1500");
}

// No test of the comparison has an impedance: the view has no "Impedanz" tab,
// every tab it shows has a point on its chart, and the print chooser offers
// no impedance chart.
TEST_F(LaptopXvfbTest, AComparisonWithoutImpedanceOffersNoImpedanceChart) {
    TComparisonForm* form = OpenComparison(miaId);
    ASSERT_NE(form, nullptr);
    PageTabs* tabs = form->GCPageControl;
    EXPECT_FALSE(tabs->isTabVisible(kImpedanceSheet));
    for (int page = 0; page < kSegmentalTabSheet; ++page) {
        if (!tabs->isTabVisible(page)) continue;
        SCOPED_TRACE(tabs->tabText(page).toStdString());
        QTest::mouseClick(tabs->childAt(tabs->tabRect(page).center()), Qt::LeftButton);
        ASSERT_EQ(tabs->currentIndex(), page);
        EXPECT_FALSE(form->CompareGChart->Shown().Series.front().Points.empty());
    }

    // "Druck Vorschau" on the view: the chooser's boxes, read and cancelled.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto installed = CComparisonCtrl::ComparisonReport;
    CComparisonCtrl::ComparisonReport = [&printer](CComparisonCtrl& c) {
        return std::make_unique<TComparisonReportForm>(&c, printer);
    };
    struct Restore {
        CComparisonCtrl::ReportFactory report;
        ~Restore() { CComparisonCtrl::ComparisonReport = report; }
    } restore{installed};
    QTest::mouseClick(form->DataStringGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->PrintPreviewToolButton->isEnabled());
    QStringList offered;
    bool chooserShown = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<TPrintItemsForm*>(QApplication::activeModalWidget());
        if (!chooser) return;
        watch.stop();
        chooserShown = true;
        for (QCheckBox* box : chooser->Boxes) offered << box->text();
        chooser->reject();
    });
    watch.start();
    QTest::mouseClick(window->PrintPreviewToolButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(chooserShown);
    EXPECT_TRUE(offered.contains("Gewicht")) << offered.join("|").toStdString();
    EXPECT_FALSE(offered.contains("Impedanz")) << offered.join("|").toStdString();
}

// "Druck Vorschau" of a person's history fills the screen; then another
// program deletes the person: at the next poll of the change log the docked
// history and the preview close, and nothing is printed. Pictures of both.
TEST_F(LaptopXvfbTest, ThePreviewOfAPersonDeletedElsewhereCloses) {
    InstallReports(AppPrinter());
    const auto choose = TPrintItemsForm::Choose;
    TPrintItemsForm::Choose = [](PrintItems&, bool) { return true; };  // the chooser's OK
    struct Restore {
        std::function<bool(PrintItems&, bool)> choose;
        ~Restore() {
            TPrintItemsForm::Choose = choose;
            CAnalyzeCtrl::HistoryReport = CAnalyzeCtrl::SingleReport = CAnalyzeCtrl::VM810Report = nullptr;
            CComparisonCtrl::ComparisonReport = nullptr;
            CGroupAnalyzeCtrl::GroupReport = nullptr;
        }
    } restore{choose};
    SelectNode(2, lenaId);
    QTest::mouseClick(window->findChild<TBaseDBBrowserForm*>()->ViewAllButton, Qt::LeftButton);
    auto* history = dynamic_cast<CAnalyzeCtrl*>(Browser()->DockedController());
    ASSERT_NE(history, nullptr);
    LayoutAndPaint();
    QTest::mouseClick(history->AllForm->StringGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(window->PrintPreviewItem->isEnabled());
    window->PrintPreviewItem->trigger();
    ASSERT_EQ(OpenPreviews().size(), 1u);
    QPointer<TFKyrReportPreviewForm> preview = OpenPreviews().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    Picture("preview-of-a-person");

    ASSERT_TRUE(Peer().Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(lenaId) +
                            "; DELETE FROM Persons WHERE ID = " + std::to_string(lenaId)));
    Browser()->TriggerTimerTimer();
    EXPECT_TRUE(WaitUntil([&] { return preview.isNull(); }));
    EXPECT_EQ(Browser()->DockedController(), nullptr);
    EXPECT_TRUE(OpenPreviews().empty());
    Picture("preview-of-a-person-deleted");
}
