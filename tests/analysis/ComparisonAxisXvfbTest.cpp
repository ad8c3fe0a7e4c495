// Under a real X server of a laptop's 1366 x 768 pixels, the main window
// filling the screen as a maximised one does: "Vergleiche" of a group of 600
// tests draws every test number it names on the chart's axis whole, on the
// page it opens with, after another page, with the tree's panel closed in a
// window of every width down to a narrow one. Pictures of the view stay for
// a look.
#include "DockedViewXvfb.h"
#include "analysis/CComparisonCtrl.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/PageTabs.h"
#include "analysis/PointChartView.h"
#include "analysis/TComparisonForm.h"
#include "support/DrawnAxisLabels.h"
#include "support/StoredSegmentalTests.h"
#include "support/Xdotool.h"

#include <QAction>
#include <QScreen>
#include <QTest>

namespace {

class ComparisonAxisXvfbTest : public DockedViewXvfbTest {
protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
        BrowserTest::SetUp();
        CKyrGroup* group = Group("Kurs Montag");
        std::vector<CKyrPerson*> persons;
        for (int p = 0; p < 60; ++p) persons.push_back(Person(group, "Teil " + std::to_string(p), "Eva"));
        ASSERT_TRUE(StoreSegmentalTests(*data->GetDatabase(), persons, 600));
        groupId = group->ID;
        // A maximised window: the screen less a desktop panel and the title bar.
        OpenMainWindow(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 0, -68));
    }
    void Picture(const QString& name) {
        LayoutAndPaint();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(Dir() + "/laptop-" + name + ".png"));
    }
    void ClickTab(PageTabs* tabs, int page) {
        QTest::mouseClick(tabs->childAt(tabs->tabRect(page).center()), Qt::LeftButton);
        ASSERT_EQ(tabs->currentIndex(), page);
        LayoutAndPaint();
    }
    // Every name the axis holds is drawn whole, and there are enough of them
    // to find a test by its number.
    static void ExpectAxisWhole(QChartView* view, const std::string& where) {
        SCOPED_TRACE(where + ", chart " + std::to_string(view->width()) + " px wide");
        EXPECT_EQ(BottomLabelsFault(*view), "");
        EXPECT_GE(DrawnBottomLabels(*view).size(), 6u);
    }

    int groupId = 0;
};

}  // namespace

TEST_F(ComparisonAxisXvfbTest, SixHundredTestsOfAGroupAreNumberedWholeOnTheAxis) {
    SelectNode(1, groupId);
    LayoutAndPaint();
    window->Compare1->trigger();
    auto* comparison = dynamic_cast<CComparisonCtrl*>(Browser()->DockedController());
    ASSERT_NE(comparison, nullptr);
    ASSERT_EQ(comparison->Tests.size(), 600u);
    TComparisonForm* form = comparison->Form;
    Picture("comparison-600");
    ASSERT_EQ(form->GCPageControl->currentIndex(), kFatSheet);
    ExpectAxisWhole(form->CompareGChart, "Fett %");

    ClickTab(form->GCPageControl, kBMRSheet);  // a wider left axis
    ExpectAxisWhole(form->CompareGChart, "BMR");
    ClickTab(form->GCPageControl, kFatSheet);
    ExpectAxisWhole(form->CompareGChart, "Fett % again");

    // The tree's panel closed with its button: the chart takes the window's
    // width; the window narrowed step by step, the chart takes every width
    // from some 1150 pixels down to some 900.
    QWidget* close = window->findChild<QWidget*>("SpeedButton1");
    ASSERT_NE(close, nullptr);
    XClick(close->mapToGlobal(close->rect().center()));
    ASSERT_TRUE(WaitUntil([&] { return !close->isVisible(); }));
    LayoutAndPaint();
    for (int width = 1366; width >= 1100; width -= 8) {
        window->resize(width, window->height());
        LayoutAndPaint();
        ExpectAxisWhole(form->CompareGChart, "window " + std::to_string(width) + " px wide, no tree");
        if (form->CompareGChart->width() >= 1024 && form->CompareGChart->width() < 1032)
            Picture("comparison-600-wide-chart");
    }

    for (const int width : {1024, 800, 1366}) {
        window->resize(width, window->height());
        LayoutAndPaint();
        ExpectAxisWhole(form->CompareGChart, "window " + std::to_string(width) + " px wide");
    }
}
