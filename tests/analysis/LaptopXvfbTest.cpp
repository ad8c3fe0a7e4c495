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
#include "app/CKyrBMainCtrl.h"
#include "app/MainWindowXvfb.h"
#include "app/TMainForm.h"
#include "browser/BrowserFixture.h"
#include "browser/TBaseDBBrowserForm.h"

#include <QAction>
#include <QChartView>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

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
            t.SetWaistCircum(98);
            t.SetHipCircum(104);
            if (k < 4) t.SetECW(kNoValueD);
            t.SetMetabolicAge(kNoValue);
            data->AddTest(t);
        }
        lenaId = lena->ID;
        tomId = tom->ID;
        yogaId = yoga->ID;
        for (int k = 0; k < 4; ++k) {  // the comparison's and the group history's
            AnalysisFixture f;
            CKyrCompleteVavovuTest t(*f.test);
            t.SetPerson(tom);
            t.SetName("Tom " + std::to_string(k + 1));
            t.SetCreated(platform::EncodeDateTime(2024, 10, 10 + k, 18, 0, 0));
            t.SetWaistCircum(98);
            t.SetHipCircum(104);
            tomTests.push_back(data->AddTest(t)->ID);
        }
        // A maximised window: the screen less a desktop panel and the title bar.
        OpenMainWindow(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 0, -68));
    }
    void Picture(const QString& name) {
        QTest::qWait(120);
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

    int lenaId = 0, tomId = 0, yogaId = 0;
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
    QTest::qWait(200);
    Picture("history");
    const std::vector<PageInfo> pages = HistoryPages(history->Tests);
    EXPECT_FALSE(pages[kHistMetabolicAgePage].Visible);  // a page the view hides
    ExpectEveryShownPageOneClickAway(view->ViewPC, [&](int page) { return pages[std::size_t(page)].Visible; });
    for (int page : {int(kHistWaistHipRatioPage), int(kHistBmrPage), int(kHistFatPercentPage)}) {
        QTest::mouseClick(view->ViewPC->childAt(view->ViewPC->tabRect(page).center()), Qt::LeftButton);
        QTest::qWait(60);
        ExpectChartTextsWhole(view->ViewChart, HistoryPageCaption(page));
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
    QTest::qWait(200);
    ExpectEveryShownPageOneClickAway(view->ViewPC, [&](int page) { return view->Pages[std::size_t(page)].Visible; });
    QTest::mouseClick(view->ViewPC->childAt(view->ViewPC->tabRect(kFatMassPage).center()), Qt::LeftButton);
    QTest::qWait(120);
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

TEST_F(LaptopXvfbTest, TheComparisonShowsItsWaistHipAxisAndItsLegendWhole) {
    SelectNode(2, tomId);
    window->Compare1->trigger();
    auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    TComparisonForm* form = comparison->Form;
    QTest::qWait(200);
    ExpectEveryShownPageOneClickAway(form->GCPageControl, [&](int page) {
        return page == kSegmentalTabSheet ? form->Contents.Segments : ComparisonPageVisible(page, form->Contents);
    });
    QTest::mouseClick(form->GCPageControl->childAt(form->GCPageControl->tabRect(kWHRTabSheet).center()),
                      Qt::LeftButton);
    QTest::qWait(120);
    Picture("comparison-whr");
    ExpectChartTextsWhole(form->CompareGChart, "WHR");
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
    QTest::qWait(200);
    Picture("group-history");
    ExpectEveryShownPageOneClickAway(form->ViewPC, [](int) { return true; });
    ExpectChartTextsWhole(form->ViewChart, "group history");
}

