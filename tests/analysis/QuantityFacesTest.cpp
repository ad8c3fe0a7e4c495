// One value, one face: a BMR typed as 1798 kcal, a waist-hip ratio of
// 98 / 104 = 0.942 and an impedance of 1 (not measured) read the same in the
// single-test grid, the history grid and its average, the comparison grid and
// the mark of the comparison's mean line. Numbers are written in the C locale
// here (decimal point).
#include "AnalysisFixture.h"
#include "analysis/AttributeGrid.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/ComparisonGrids.h"
#include "analysis/HistoryCharts.h"
#include "analysis/HistoryGrid.h"
#include "analysis/HistoryPages.h"
#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class QuantityFacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 2; ++k) {
            owned.push_back(std::make_unique<CKyrCompleteVavovuTest>(*f.test));
            CKyrCompleteVavovuTest& t = *owned.back();
            t.SetCreated(f.test->Created + k);
            t.SetBMR(1798 * 4.184);  // as the manual entry stores 1798 kcal: 7522.8 kJ
            t.SetWaistCircum(98);
            t.SetHipCircum(104);
            t.SetImpedance(1);  // entered by hand: not measured
            tests.push_back(&t);
        }
    }
    std::string Attribute(const std::string& labelStart) const {
        for (const GridRow& row : FillAttributeGrid(*tests[0], true))
            if (row.Label.rfind(labelStart, 0) == 0) return row.Value;
        return "(no row)";
    }
    // The comparison grid's cell under the header that starts so.
    std::string Compared(const TextGrid& grid, const std::string& header) const {
        for (std::size_t c = 0; c < grid[0].size(); ++c)
            if (grid[0][c].rfind(header, 0) == 0) return grid[1][c];
        return "(no column)";
    }

    PointNumbers points;  // the texts it checks are written with "."
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    std::vector<CKyrCompleteVavovuTest*> tests;
};

}  // namespace

TEST_F(QuantityFacesTest, TheBmrReadsInWholeKilocaloriesEverywhere) {
    EXPECT_EQ(Attribute("BMR"), "1798");
    EXPECT_EQ(FillHistoryGrid(tests, kHistBmrPage, 0, true)[1].Value, "1798 kcal");
    const HistoryChart history = HistoryCharts(tests, &f.person, true).ShowHistory(kHistBmrPage);
    EXPECT_EQ(history.Points[0].Y, 1798);
    EXPECT_EQ(history.AverageText, "1798");
    EXPECT_EQ(Compared(FillComparisonGrids(tests, 0, true).Data, "BMR"), "1798 kcal");
    const PointChart compared = ComparisonChart(kBMRSheet, tests, true);
    EXPECT_EQ(compared.Series[0].Points[0].Y, 1798);
    EXPECT_EQ(compared.Series[1].MarkText, "1798");
}

TEST_F(QuantityFacesTest, TheWaistHipRatioReadsInHundredthsEverywhere) {
    EXPECT_EQ(FillHistoryGrid(tests, kHistWaistHipRatioPage, 0, true)[1].Value, "0.94");
    EXPECT_EQ(HistoryCharts(tests, &f.person, true).ShowHistory(kHistWaistHipRatioPage).AverageText, "0.94");
    EXPECT_EQ(Compared(FillComparisonGrids(tests, 0, true).Data, "WHR"), "0.94");
    // The mean line's mark: not the ratio's every digit ("0.942308").
    EXPECT_EQ(ComparisonChart(kWHRTabSheet, tests, true).Series[1].MarkText, "0.94");
}

TEST_F(QuantityFacesTest, AnImpedanceOfOneIsShownAsMissingNeverAsANumber) {
    EXPECT_EQ(Attribute("Impedanz"), "(no row)");
    const HistoryGrid grid = FillHistoryGrid(tests, kHistImpedancePage, 0, true);
    EXPECT_EQ(grid[1].Value, "-");
    const HistoryChart history = HistoryCharts(tests, &f.person, true).ShowHistory(kHistImpedancePage);
    EXPECT_TRUE(history.Points.empty());
    EXPECT_FALSE(history.Average.has_value());
    EXPECT_EQ(Compared(FillComparisonGrids(tests, 0, true).Data, "Impedanz"), "-");
    EXPECT_TRUE(ComparisonChart(kImpedanceSheet, tests, true).Series[0].Points.empty());
    // A measured impedance keeps its whole ohms.
    tests[1]->SetImpedance(512);
    EXPECT_EQ(FillHistoryGrid(tests, kHistImpedancePage, 0, true)[2].Value, "512 Ohms");
    EXPECT_EQ(HistoryCharts(tests, &f.person, true).ShowHistory(kHistImpedancePage).AverageText, "512");
}
