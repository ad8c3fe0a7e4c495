// The history view's pages, charts and grid as plain data.
#include "HistoryFixture.h"
#include "analysis/HistoryCharts.h"
#include "analysis/HistoryGrid.h"
#include "analysis/HistoryPages.h"
#include "analysis/SingleTestCharts.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Clears all six segment types, 0 to 5, so the test has no segments at all.
void DropSegments(CKyrCompleteVavovuTest& t) {
    for (int type = 0; type < 6; ++type) t.SetSegmentOfType(type, nullptr);
}

// Labels are the 1-based test numbers as text, one per plotted point.
std::vector<std::string> Labels(const HistoryChart& c) {
    std::vector<std::string> labels;
    for (const HistoryPoint& p : c.Points) labels.push_back(p.Label);
    return labels;
}

class HistoryData : public ::testing::Test {
protected:
    // The segment item is passed only because ForPage needs one; the checks here use it on the
    // segmental page alone.
    HistoryChart Chart(int page, bool metric = true) {
        return HistoryCharts(h.tests, &h.f.person, metric).ForPage(page, kSegFatPercent);
    }
    HistoryGrid Grid(int page, int item = kSegFatPercent, bool metric = true) {
        return FillHistoryGrid(h.tests, page, item, metric);
    }
    HistoryFixture h;
};

// The fixture's weights are 70 kg and 71 kg here, so the mean is 70.5; X counts points from 0
// while labels count tests from 1.
TEST_F(HistoryData, TwoTestsGiveTwoPointsAndTheirMean) {
    h.AddTests(2);
    const HistoryChart c = Chart(kHistWeightPage);
    ASSERT_EQ(c.Points.size(), size_t(2));
    EXPECT_EQ(Labels(c), (std::vector<std::string>{"1", "2"}));
    EXPECT_DOUBLE_EQ(c.Points[1].X, 1);
    EXPECT_DOUBLE_EQ(c.Points[1].Y, 71);
    ASSERT_TRUE(c.Average);
    EXPECT_DOUBLE_EQ(*c.Average, 70.5);
    EXPECT_EQ(c.Title, "Berger Anna - Gewicht Vergangenheitsdaten");
    EXPECT_EQ(c.LeftAxisTitle, "Gewicht (kg)");
    EXPECT_EQ(c.BottomAxisTitle, "Test");
    EXPECT_FALSE(c.LeftRange);
    EXPECT_EQ(c.MinorTicks, 4);
}

// A no-value is neither plotted nor averaged, on the pages of all tests too;
// the grid of those pages still lists every test, with a dash.
TEST_F(HistoryData, TestsWithoutAValueGiveNoPointAndDoNotCountInTheAverage) {
    // Only tests 0 and 2 keep a BMI, so the labels are "1" and "3", the second point's X is 1 (its
    // place among the points), and the mean is (20 + 23) / 2 = 21.5.
    h.AddTests(4);
    h[1].SetBMI(kNoValueD);
    h[3].SetBMI(kNoValueD);
    h[0].SetBMI(20);
    h[2].SetBMI(23);
    h[2].SetWeight(kNoValueD);
    const HistoryChart bmi = Chart(kHistBmiPage);
    EXPECT_EQ(Labels(bmi), (std::vector<std::string>{"1", "3"}));
    EXPECT_DOUBLE_EQ(bmi.Points[1].X, 1);
    EXPECT_DOUBLE_EQ(bmi.Points[1].Y, 23);
    EXPECT_FLOAT_EQ(float(*bmi.Average), 21.5f);
    EXPECT_TRUE(HistoryPages(h.tests)[kHistBmiPage].Visible);

    const HistoryChart weight = Chart(kHistWeightPage);
    EXPECT_EQ(Labels(weight), (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_FLOAT_EQ(float(*weight.Average), (70 + 71 + 73) / 3.0f);
    // The weight grid keeps a header and all four tests, with "-" for test 3's missing weight; the
    // BMI grid below holds only the header and the two tests that have a value.
    const HistoryGrid grid = Grid(kHistWeightPage);
    ASSERT_EQ(grid.size(), size_t(5));
    EXPECT_EQ(grid[3].Number, "3");
    EXPECT_EQ(grid[3].Value, "-");
    EXPECT_EQ(grid[4].Value, "73.0 kg");

    const HistoryGrid bmiGrid = Grid(kHistBmiPage);
    ASSERT_EQ(bmiGrid.size(), size_t(3));
    EXPECT_EQ(bmiGrid[2].Number, "3");
    EXPECT_EQ(bmiGrid[2].Value, "23.0 kg/m²");
}

// "ECW / TBW" shows when one test holds TBW and another ECW, but no test holds
// both: no point, no average, no division, and one empty grid row.
TEST_F(HistoryData, AChartWithoutPointsHasNoAverage) {
    h.AddTests(2);
    h[0].SetECW(kNoValueD);
    h[1].SetTBW(kNoValueD);
    EXPECT_TRUE(HistoryPages(h.tests)[kHistEcwTbwPage].Visible);
    const HistoryChart c = Chart(kHistEcwTbwPage);
    EXPECT_TRUE(c.Points.empty());
    EXPECT_FALSE(c.Average);
    const HistoryGrid grid = Grid(kHistEcwTbwPage);
    // A header and one empty row whose Test is -1, so that row names no test.
    ASSERT_EQ(grid.size(), size_t(2));
    EXPECT_EQ(grid[1].Number, "");
    EXPECT_EQ(grid[1].Value, "");
    EXPECT_EQ(grid[1].Test, -1);
}

TEST_F(HistoryData, PagesWithoutAnyValueAreHidden) {
    h.AddTests(3);
    for (CKyrCompleteVavovuTest* t : h.tests) {
        t->SetBMI(kNoValueD);
        t->SetBMR(kNoValueD);
        t->SetVisceralScore(kNoValue);
        t->SetMetabolicAge(kNoValue);
        t->SetWaistCircum(kNoValueD);
        t->SetECW(kNoValueD);
        t->SetMuscleMass(kNoValueD);
    }
    const std::vector<PageInfo> pages = HistoryPages(h.tests);
    // There is one PageInfo per history page, so the pages can be indexed by the page constants.
    ASSERT_EQ(pages.size(), size_t(kHistoryPageCount));
    for (int page : {kHistBmiPage, kHistBmrPage, kHistVisceralPage, kHistMetabolicAgePage, kHistWaistHipRatioPage,
                     kHistEcwIcwPage, kHistMuscleMassPage, kHistSegmentalPage, kHistEcwTbwPage})
        EXPECT_FALSE(pages[page].Visible) << page;
    for (int page : {kHistHeightPage, kHistFatPercentPage, kHistHydrationPage, kHistLegMuscleScorePage})
        EXPECT_TRUE(pages[page].Visible) << page;
    EXPECT_EQ(pages[kHistArmsBalancePage].Caption, " Balance Muskelmasse Arme");
}

// 180 cm is 180 / 30.48 = 5.905511 ft, drawn on a fixed 4 to 8 axis with 11 minor ticks; mass
// pages multiply the raw value by the pound factor.
TEST_F(HistoryData, ImperialUnitsAndTheKilojoulesOfTheBmr) {
    h.AddTests(2);
    h[0].SetHeight(180);
    h[1].SetHeight(180);
    h[0].SetBMR(7000.6);
    h[1].SetBMR(7000.6);
    const HistoryChart height = Chart(kHistHeightPage, false);
    EXPECT_NEAR(height.Points[0].Y, 5.905511, 1e-6);
    ASSERT_TRUE(height.LeftRange);
    EXPECT_DOUBLE_EQ(height.LeftRange->Min, 4);
    EXPECT_DOUBLE_EQ(height.LeftRange->Max, 8);
    EXPECT_EQ(height.MinorTicks, 11);
    EXPECT_EQ(height.LeftAxisTitle, "Größe (ft,in)");
    for (int page : {kHistWeightPage, kHistFatMassPage, kHistFfmPage, kHistBodyWaterPage, kHistMuscleMassPage}) {
        const HistoryChart c = Chart(page, false);
        EXPECT_NEAR(c.Points[0].Y, HistoryRawValue(h[0], page) * 2.2026431718061673, 1e-9) << page;
        EXPECT_NE(c.LeftAxisTitle.find("(lbs)"), std::string::npos) << page;
    }
    const HistoryChart bmr = Chart(kHistBmrPage);
    // 7000.6 stored for the BMR shows as the whole number 1673 even in metric units, about 7000.6
    // / 4.184 = 1673.2.
    EXPECT_EQ(bmr.Points[0].Y, 1673);
    EXPECT_EQ(*bmr.Average, 1673);
}

TEST_F(HistoryData, TitlesOfFatAndHydration) {
    h.AddTests(2);
    EXPECT_EQ(Chart(kHistFatPercentPage).Title, "Berger Anna - Fett% Vergangenheitsdaten");
    EXPECT_EQ(Chart(kHistFatPercentPage).LeftAxisTitle, "Fett (%)");
    EXPECT_EQ(Chart(kHistHydrationPage).Title, "Berger Anna - Wassereinlagerung % Vergangenheitsdaten");
    EXPECT_EQ(Chart(kHistEcwTbwPage).Title, "Berger Anna - ECW / TBW");
}

TEST_F(HistoryData, ValueTextsOfTheGrid) {
    h.AddTests(2);
    h[0].SetHeight(179.9);
    h[0].SetWeight(80);
    h[0].SetBMR(7000.6);
    h[0].SetImpedance(480);
    struct Case {
        int page;
        bool metric;
        std::string text;
    } cases[] = {{kHistHeightPage, true, "179 cm"},    {kHistHeightPage, false, "5' 10\""},
                 {kHistWeightPage, true, "80.0 kg"},   {kHistWeightPage, false, "176.2 lbs"},
                 {kHistBmrPage, true, "1673 kcal"}, {kHistImpedancePage, true, "480 Ohms"},
                 {kHistFatPercentPage, true, "18.5 %"}, {kHistWaistHipRatioPage, true, "0.85"},
                 {kHistVisceralPage, true, "6"}};
    // Item 0 and row 1, the first test's row below the header; the expected texts show cutting, as
    // 179.9 cm gives "179 cm".
    for (const Case& c : cases) EXPECT_EQ(Grid(c.page, 0, c.metric)[1].Value, c.text) << c.page;
    const HistoryGrid grid = Grid(kHistWeightPage);
    EXPECT_EQ(grid[0].Number, "#");
    EXPECT_EQ(grid[0].Date, "Datum");
    EXPECT_EQ(grid[0].Value, "Wert");
    EXPECT_EQ(grid[1].Date, platform::DateTimeText(h[0].Created));
}

TEST_F(HistoryData, GermanDecimalCommas) {
    GermanNumbers german;
    // The decimal comma needs an installed German locale; without one the test is skipped rather
    // than failed.
    if (!german.Active()) GTEST_SKIP() << "no German locale";
    h.AddTests(2, true);
    h[0].SetWeight(80);
    EXPECT_EQ(Grid(kHistWeightPage, 0, false)[1].Value, "176,2 lbs");
    h[0].TrunkSegment->SetFatPercent(23.44f);
    EXPECT_EQ(Grid(kHistSegmentalPage, kSegFatPercent)[6].Value, "23,4%");
}

// Two tests with segments: a number row and five segment rows each.
TEST_F(HistoryData, SegmentalGridOfTwoTestsWithSegments) {
    // 13 rows are one header plus six rows for each of the two tests.
    h.AddTests(2, true);
    const HistoryGrid grid = Grid(kHistSegmentalPage, kSegImpedance);
    ASSERT_EQ(grid.size(), size_t(13));
    for (int k : {0, 1}) {
        // Test k's number row is 1 + 6k, and rows 2 + 6k to 6 + 6k are its right leg, left leg,
        // right arm, left arm and trunk, so row 12 is the second test's trunk.
        const HistoryGridRow& number = grid[1 + 6 * k];
        EXPECT_EQ(number.Number, std::to_string(k + 1));
        EXPECT_EQ(number.Date, platform::DateTimeText(h[k].Created));
        EXPECT_EQ(number.Value, "");
        const char* names[] = {"Rechtes Bein", "Linkes Bein", "Rechter Arm", "Linker Arm", "Rumpf"};
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(grid[2 + 6 * k + s].Number, "");
            EXPECT_EQ(grid[2 + 6 * k + s].Date, names[s]);
            EXPECT_EQ(grid[2 + 6 * k + s].Test, k);
        }
    }
    EXPECT_EQ(grid[2].Value, "250 Ohm");
    EXPECT_EQ(grid[12].Value, "27 Ohm");
    // The segmental chart holds five series whose X counts tests from 1, and it has no main points
    // and no average.
    const HistoryChart c = HistoryCharts(h.tests, &h.f.person, true).ShowSegmental(kSegImpedance);
    ASSERT_EQ(c.Segments.size(), size_t(5));
    EXPECT_EQ(c.Segments[4].Title, "Rumpf");
    EXPECT_EQ(c.LeftAxisTitle, "Ohm");
    for (const HistorySeries& s : c.Segments) {
        ASSERT_EQ(s.Points.size(), size_t(2));
        EXPECT_DOUBLE_EQ(s.Points[0].X, 1);
        EXPECT_DOUBLE_EQ(s.Points[1].X, 2);
    }
    EXPECT_TRUE(c.Points.empty());
    EXPECT_FALSE(c.Average);
}

// Only the third test has segments: its rows come first; the rest stay empty.
TEST_F(HistoryData, SegmentalGridLeavesTheRowsOfTestsWithoutSegmentsEmpty) {
    h.AddTests(2);
    h.AddTests(1, true);
    DropSegments(h[0]);
    DropSegments(h[1]);
    const HistoryGrid grid = Grid(kHistSegmentalPage, kSegFatPercent);
    // 19 rows are a header plus three blocks of six; the only test with segments fills rows 1 to
    // 6, and rows 7 to 18 stay blank with Test -1.
    ASSERT_EQ(grid.size(), size_t(19));
    EXPECT_EQ(grid[1].Number, "3");
    EXPECT_EQ(grid[2].Value, "17.5%");
    for (int r = 7; r < 19; ++r) {
        EXPECT_EQ(grid[r].Number + grid[r].Date + grid[r].Value, "") << r;
        EXPECT_EQ(grid[r].Test, -1) << r;
    }
}

// A test with a trunk but no left arm shows a dash there and gives no point.
TEST_F(HistoryData, AMissingLimbSegmentIsADash) {
    h.AddTests(2, true);
    auto copy = std::make_unique<CKyrCompleteVavovuTest>(h[1]);
    copy->SetLeftArmSegment(nullptr);
    // The copy is kept alive in h.owned; row 11 is the second test's left arm (number row 7, then
    // rows 8 to 11).
    h.tests[1] = copy.get();
    h.owned.push_back(std::move(copy));
    EXPECT_EQ(Grid(kHistSegmentalPage)[11].Value, "-");
    const HistoryChart c = HistoryCharts(h.tests, &h.f.person, true).ShowSegmental(kSegFatPercent);
    EXPECT_EQ(c.Segments[3].Points.size(), size_t(1));
    EXPECT_EQ(c.Segments[4].Points.size(), size_t(2));
}

TEST_F(HistoryData, SegmentMassesAreCutBeforeTheyArePounds) {
    h.AddTests(2, true);
    // 3.46 is cut to 3.5 before conversion: 3.5 * 2.2026 = 7.709 gives "7.7 lbs", where converting
    // 3.46 first would give 7.62.
    h[0].RightLegSegment->SetFatMass(3.46f);
    const SegmentEntry e = HistorySegmentValue(h[0].RightLegSegment, kSegFatMass, false);
    EXPECT_EQ(e.Text, "7.7 lbs");
    ASSERT_TRUE(e.Point);
    EXPECT_NEAR(*e.Point, 3.5 * 2.2026431718061673, 1e-5);
    const SegmentEntry metric = HistorySegmentValue(h[0].RightLegSegment, kSegFatMass, true);
    EXPECT_EQ(metric.Text, "3.5 kg");
    EXPECT_NEAR(*metric.Point, 3.5, 1e-12);
    h[0].RightLegSegment->SetFatPercent(23.44f);
    EXPECT_EQ(HistorySegmentValue(h[0].RightLegSegment, kSegFatPercent, true).Text, "23.4%");
    // A missing segment value shows as "-" and gives no point.
    h[0].RightLegSegment->SetFFM(kNoValueF);
    EXPECT_EQ(HistorySegmentValue(h[0].RightLegSegment, kSegFatFreeMass, true).Text, "-");
    EXPECT_FALSE(HistorySegmentValue(h[0].RightLegSegment, kSegFatFreeMass, true).Point);
}

// Selected rows name the tests they show, whatever the page.
TEST_F(HistoryData, RemovalTakesTheTestsTheSelectedRowsShow) {
    h.AddTests(4, true);
    h[1].SetBMI(kNoValueD);
    DropSegments(h[0]);
    struct Case {
        int page, top, bottom;
        std::vector<int> left;  // positions of the tests that remain
    } cases[] = {
        {kHistWeightPage, 2, 2, {0, 2, 3}},
        {kHistWeightPage, 1, 3, {3}},
        {kHistBmiPage, 2, 2, {0, 1, 3}},       // row 2 shows test 3: test 2 has no BMI
        {kHistSegmentalPage, 1, 1, {0, 2, 3}},  // the number row of test 2
        {kHistSegmentalPage, 9, 14, {0, 1}},    // segment rows of test 3 and the rows of test 4
        {kHistSegmentalPage, 20, 24, {0, 1, 2, 3}},  // empty rows show no test
    };
    for (const Case& c : cases) {
        const HistoryGrid grid = Grid(c.page);
        std::vector<CKyrCompleteVavovuTest*> expected;
        for (int k : c.left) expected.push_back(h.tests[k]);
        EXPECT_EQ(TestsLeftAfterRemoval(h.tests, grid, c.top, c.bottom), expected)
            << c.page << " rows " << c.top << "-" << c.bottom;
    }
}

// On every page, the second row with a test takes exactly that test away.
TEST_F(HistoryData, RemovalOnEveryPageTakesTheTestOfTheRow) {
    h.AddTests(5, true);
    h[0].SetBMI(kNoValueD);
    DropSegments(h[1]);
    for (CKyrCompleteVavovuTest* t : h.tests) t->SetLegMuscleScore(95);
    // For each page, the second row with a test number is removed; pages with fewer than two tests
    // are skipped.
    for (int page = 0; page < kHistoryPageCount; ++page) {
        const HistoryGrid grid = Grid(page);
        int row = 0, seen = 0;
        for (int r = 1; r < int(grid.size()) && !row; ++r)
            if (!grid[r].Number.empty() && ++seen == 2) row = r;
        if (row == 0) continue;  // a page with fewer than two tests
        std::vector<CKyrCompleteVavovuTest*> expected = h.tests;
        expected.erase(expected.begin() + grid[row].Test);
        EXPECT_EQ(TestsLeftAfterRemoval(h.tests, grid, row, row), expected) << "page " << page;
        // The row's number text must equal its test index plus one.
        EXPECT_EQ(grid[row].Number, std::to_string(grid[row].Test + 1)) << "page " << page;
    }
}

TEST_F(HistoryData, RowsAndTestsMapBothWays) {
    h.AddTests(4);
    h[1].SetBMI(kNoValueD);
    const HistoryGrid bmi = Grid(kHistBmiPage);
    // Test 1 has no BMI, so rows 1 and 2 show tests 0 and 2; asking for tests 1 to 2 yields row 2
    // alone, and test 1 by itself yields (0, 0).
    EXPECT_EQ(TestsOfRows(bmi, 1, 2), std::make_pair(0, 2));
    EXPECT_EQ(RowsOfTests(bmi, 1, 2), std::make_pair(2, 2));
    EXPECT_EQ(RowsOfTests(bmi, 1, 1), std::make_pair(0, 0));
    EXPECT_EQ(RowsOfTests(Grid(kHistWeightPage), 1, 2), std::make_pair(2, 3));
}

TEST_F(HistoryData, HeaderOfTheView) {
    h.AddTests(3);
    // The count is passed separately and shows as "3".
    const HistoryHeader header = MakeHistoryHeader(&h.f.person, 3);
    EXPECT_EQ(header.PersonTested, "Berger Anna");
    EXPECT_EQ(header.DateBirth, "17.05.1994");
    EXPECT_EQ(header.Sex, "Mann");
    EXPECT_EQ(header.Count, "3");
    EXPECT_EQ(header.Caption, "Alle Tests ansehen - Berger Anna");
}

}  // namespace
