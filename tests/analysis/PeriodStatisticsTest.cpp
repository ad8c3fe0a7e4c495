// The group history's periods, counted back from an injected today, and the
// table and chart the view makes of them.
#include "AnalysisFixture.h"
#include "analysis/GroupHistoryData.h"
#include "analysis/PeriodStatistics.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using platform::EncodeDate;
using platform::EncodeDateTime;

// Tests of one group on the given days; weights count up from 70 kg.
class GroupTests {
public:
    // Each given day gets its own copy of the fixture's test, so every field but the creation time
    // and weight matches across copies; the weight is 70 + 10 * index, so four days give 70, 80,
    // 90 and 100 kg.
    explicit GroupTests(std::initializer_list<platform::TDateTime> days) {
        for (platform::TDateTime day : days) {
            auto t = std::make_unique<CKyrCompleteVavovuTest>(*f.test);
            t->SetCreated(day);
            t->SetWeight(70 + 10.0 * double(owned.size()));
            // The raw pointer is taken before the move; moving the unique_ptr keeps the object
            // where it is, so the pointer stays valid as long as owned does.
            pointers.push_back(t.get());
            owned.push_back(std::move(t));
        }
    }
    CKyrCompleteVavovuTest& operator[](size_t i) { return *owned[i]; }

    // Members are built in declaration order and the constructor body runs after all of them, so
    // the fixture's test exists before it is copied.
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    // The order is the order the days were passed in, so callers must list the days oldest first.
    std::vector<CKyrCompleteVavovuTest*> pointers;  // ascending by creation time
};

// Sums the per-period counts, so a test outside every period, such as one after today, adds
// nothing.
int Total(const PeriodStatistics& s) { return std::accumulate(s.TestCounts.begin(), s.TestCounts.end(), 0); }

// Wednesday 5 January 2022 lies in ISO week 1 of 2022; Saturday 1 January
// 2022 still in week 52 of 2021.
TEST(PeriodStatistics, EveryTestAroundNewYearFallsIntoItsPeriod) {
    // In ISO week 1 of 2022, the 20 December test falls in week 51, the 30 December and 1 January
    // tests in week 52 of 2021, and the 3 January test in week 1 of 2022.
    const platform::TDateTime today = EncodeDateTime(2022, 1, 5, 10, 0, 0);
    GroupTests g{EncodeDateTime(2021, 12, 20, 9, 0, 0), EncodeDate(2021, 12, 30), EncodeDateTime(2022, 1, 1, 18, 0, 0),
                 EncodeDateTime(2022, 1, 3, 7, 0, 0)};
    const struct {
        int kind;
        std::vector<int> counts;
        std::vector<std::string> labels;
    } cases[] = {
        {kWeeks, {1, 2, 1}, {"1 / 2022", "52 / 2021", "51 / 2021"}},
        {kMonths, {2, 2}, {"1 / 2022", "12 / 2021"}},
        {kYears, {2, 2}, {"2022", "2021"}},
    };
    for (const auto& c : cases) {
        // Periods are indexed back from today, with 0 as today's period; weeks give {1, 2, 1},
        // newest first. The last argument selects kilograms.
        const PeriodStatistics s = ComputeHistory(g.pointers, c.kind, today, true);
        EXPECT_EQ(s.TestCounts, c.counts) << c.kind;
        // PeriodLabel names the period k steps before today's, independent of any test.
        for (size_t k = 0; k < c.labels.size(); ++k) EXPECT_EQ(PeriodLabel(int(k), c.kind, today), c.labels[k]);
        // Every mean series holds one entry per period, empty or not, so the indices line up with
        // TestCounts.
        EXPECT_EQ(s.MeanWeights.size(), s.Size());
        EXPECT_EQ(s.MeanMuscleMassBalancesL.size(), s.Size());
    }
    // The week of 1 January holds the tests of 30 December and 1 January.
    EXPECT_DOUBLE_EQ(ComputeHistory(g.pointers, kWeeks, today, true).MeanWeights[1], 85);
}

// 1 January 2021 belongs to ISO week 53 of 2020: a year later it is still
// counted, 54 weeks back.
TEST(PeriodStatistics, ATestOnFirstJanuaryIsCountedAYearLater) {
    // 10 January 2022 is in week 2 of 2022, so week 53 of 2020 lies 54 steps back, giving 55
    // periods from index 0 to 54.
    const platform::TDateTime today = EncodeDate(2022, 1, 10);
    GroupTests g{EncodeDateTime(2021, 1, 1, 11, 0, 0), EncodeDate(2021, 6, 15), EncodeDate(2022, 1, 10)};
    const PeriodStatistics weeks = ComputeHistory(g.pointers, kWeeks, today, true);
    ASSERT_EQ(weeks.Size(), size_t(55));
    // The history reaches back exactly to the oldest test's period, so the last entry holds only
    // the 1 January 2021 test.
    EXPECT_EQ(weeks.TestCounts.back(), 1);
    EXPECT_EQ(Total(weeks), 3);
    EXPECT_EQ(PeriodLabel(54, kWeeks, today), "53 / 2020");
    EXPECT_EQ(Total(ComputeHistory(g.pointers, kMonths, today, true)), 3);
    // The months run from January 2022 back to January 2021: 13 entries.
    EXPECT_EQ(ComputeHistory(g.pointers, kMonths, today, true).Size(), size_t(13));
}

TEST(PeriodStatistics, LabelsCountBackAcrossTheYear) {
    const platform::TDateTime january = EncodeDate(2021, 1, 12);  // week 2 of 2021
    EXPECT_EQ(PeriodLabel(0, kWeeks, january), "2 / 2021");
    // Counting back from week 2 of 2021 passes through week 1 of 2021, then week 53 of 2020.
    EXPECT_EQ(PeriodLabel(2, kWeeks, january), "53 / 2020");  // 2020 had 53 weeks
    EXPECT_EQ(PeriodLabel(3, kWeeks, january), "52 / 2020");
    const platform::TDateTime march = EncodeDate(2021, 3, 20);
    // Four months back from March 2021 are February, January, December and then November 2020.
    EXPECT_EQ(PeriodLabel(4, kMonths, march), "11 / 2020");
    EXPECT_EQ(PeriodLabel(1, kYears, march), "2020");
}

TEST(PeriodStatistics, EmptyWeeksStayAsEntriesAndFutureTestsCountNowhere) {
    const platform::TDateTime today = EncodeDate(2024, 3, 13);  // a Wednesday
    // These days fall in week 8, week 11 and week 12. The last is after today's week 11, so it is
    // counted nowhere.
    GroupTests g{EncodeDate(2024, 2, 19), EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 20)};
    const PeriodStatistics s = ComputeHistory(g.pointers, kWeeks, today, true);
    // Newest first: week 11 has one test, weeks 10 and 9 are empty, and week 8 has one.
    EXPECT_EQ(s.TestCounts, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(s.MeanWeights[1], kNoValueD);
    EXPECT_DOUBLE_EQ(s.MeanFatPercents[2], kNoValueD);
    EXPECT_EQ(Total(s), 2);
    // Every test later than today: nothing to show, nothing invented.
    EXPECT_EQ(ComputeHistory(g.pointers, kWeeks, EncodeDate(2024, 1, 1), true).Size(), size_t(0));
    EXPECT_EQ(ComputeHistory({}, kYears, today, true).Size(), size_t(0));
}

TEST(PeriodStatistics, MeansInPoundsAndScoresOnlyOfTestsThatHaveThem) {
    const platform::TDateTime today = EncodeDate(2024, 3, 13);
    // Both days are in week 11, so a single period holds both tests, weighing 70 and 80 kg.
    GroupTests g{EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 12)};
    g[0].SetLegMuscleScore(4);
    g[0].SetMuscleMassBalanceA(-2);
    const PeriodStatistics kg = ComputeHistory(g.pointers, kWeeks, today, true);
    EXPECT_DOUBLE_EQ(kg.MeanWeights[0], 75);
    // Only the first test has a leg muscle score, so the mean is 4 rather than (4 + missing) / 2.
    EXPECT_DOUBLE_EQ(kg.MeanLegMuscleScores[0], 4);
    EXPECT_DOUBLE_EQ(kg.MeanMuscleMassBalancesA[0], -2);
    EXPECT_DOUBLE_EQ(kg.MeanMuscleMassBalancesL[0], kNoValueD);
    const PeriodStatistics lb = ComputeHistory(g.pointers, kWeeks, today, false);
    // The pounds figure is 75 kg * 2.2026 = 165.195; fat percent is a ratio and stays 18.5 in
    // either unit.
    EXPECT_NEAR(lb.MeanWeights[0], 165.2, 0.01);
    EXPECT_NEAR(lb.MeanFatMasses[0], 13 * 2.2026, 0.01);
    EXPECT_DOUBLE_EQ(lb.MeanFatPercents[0], 18.5);
    // A weight nobody measured is no share of the mean.
    g[1].SetWeight(kNoValueD);
    // Only the 70 kg weight enters the mean, yet the test still counts toward the period's two
    // tests.
    EXPECT_DOUBLE_EQ(ComputeHistory(g.pointers, kWeeks, today, true).MeanWeights[0], 70);
    EXPECT_EQ(ComputeHistory(g.pointers, kWeeks, today, true).TestCounts[0], 2);
}

TEST(GroupHistoryGrid, RowsOldestFirstWithChangesAcrossEmptyPeriods) {
    const platform::TDateTime today = EncodeDate(2024, 3, 13);
    GroupTests g{EncodeDate(2024, 2, 19), EncodeDate(2024, 3, 11)};  // 70 kg, then 80 kg three weeks later
    g[1].SetFatPercent(17.0);
    // The grid's rows are only the periods that have tests: the header, then week 8 and week 11.
    // Empty weeks 9 and 10 get no row.
    const TextGrid grid = FillGroupGrid(ComputeHistory(g.pointers, kWeeks, today, true), kWeeks, today);
    ASSERT_EQ(grid.size(), size_t(3));
    for (const auto& row : grid) EXPECT_EQ(row.size(), size_t(kGroupGridColumns));
    EXPECT_EQ(grid[0][0], "Woche / Jahr");
    EXPECT_EQ(grid[0][1], "Testzählung");
    EXPECT_EQ(grid[0][2], "Durchschnitt Gewicht");
    EXPECT_EQ(grid[0][3], "Wechsle");
    EXPECT_EQ(grid[0][4], "Durchschnitt Fett %");
    EXPECT_EQ(grid[0][9], "Wechsle");
    EXPECT_EQ(grid[0][10], "");
    EXPECT_EQ(grid[1][0], "8 / 2024");
    EXPECT_EQ(grid[1][1], "1");
    // The oldest row has nothing before it, so each change column reads +0.0.
    for (int c = 3; c < kGroupGridShownColumns; c += 2) EXPECT_EQ(grid[1][c], "+0.0") << c;
    // No test has a muscle score: no mean, no change.
    for (int c = kGroupGridShownColumns; c < kGroupGridColumns; ++c) EXPECT_EQ(grid[1][c], "") << c;
    EXPECT_EQ(grid[2][0], "11 / 2024");
    EXPECT_EQ(grid[2][2], "80.0");
    EXPECT_EQ(grid[2][3], "+10.0");
    // The fat percent falls from the fixture's 18.5 to 17.0, so the change is -1.5.
    EXPECT_EQ(grid[2][5], "-1.5");
    // The header row is built even from empty statistics, and only the first header changes with
    // the period kind.
    EXPECT_EQ(FillGroupGrid({}, kMonths, today)[0][0], "Monat / Jahr");
    EXPECT_EQ(FillGroupGrid({}, kYears, today)[0][0], "Jahr");
}

// A score that the tests of a period lack is never averaged as 0 nor shown
// as a change to or from 0: its cells stay empty, and the next period that has
// it changes from the last one that had it.
TEST(GroupHistoryGrid, AMeanNoTestOfThePeriodHasLeavesItsCellsEmpty) {
    const platform::TDateTime today = EncodeDate(2024, 3, 13);
    // The tests fall in weeks 8, 9 and 11, weighing 70, 80 and 90 kg. The week 9 weight is then
    // cleared.
    GroupTests g{EncodeDate(2024, 2, 19), EncodeDate(2024, 2, 26), EncodeDate(2024, 3, 11)};
    g[0].SetLegMuscleScore(5);
    g[2].SetLegMuscleScore(6);
    g[1].SetWeight(kNoValueD);
    const PeriodStatistics stats = ComputeHistory(g.pointers, kWeeks, today, true);
    // Index 2 counted back from week 11 is week 9, whose only test has no leg muscle score.
    EXPECT_EQ(stats.MeanLegMuscleScores[2], kNoValueD);
    const TextGrid grid = FillGroupGrid(stats, kWeeks, today);
    // The rows are the header and weeks 8, 9 and 11; week 10 has no tests and gets no row.
    ASSERT_EQ(grid.size(), size_t(4));
    EXPECT_EQ(grid[1][10], "5.0");
    EXPECT_EQ(grid[1][11], "+0.0");
    EXPECT_EQ(grid[2][10], "");
    EXPECT_EQ(grid[2][11], "");
    EXPECT_EQ(grid[2][2], "");
    EXPECT_EQ(grid[2][3], "");
    EXPECT_EQ(grid[3][10], "6.0");
    // The change skips week 9's empty score: 6 - 5 = +1.0. Likewise the weight change is 90 - 70.
    EXPECT_EQ(grid[3][11], "+1.0");
    EXPECT_EQ(grid[3][3], "+20.0");  // from 70 kg two weeks before
    EXPECT_EQ(grid[2][4], grid[1][4]);  // the fat percent the tests have is still there
    // Neither is a point of the chart.
    const PointChart weight = GroupHistoryChart(stats, kGroupWeightPage, kWeeks, today, "G", true);
    // Only weeks 8 and 11 have a mean weight, so week 9 gives no point.
    EXPECT_EQ(weight.Series[0].Points.size(), 2u);
}

TEST(GroupHistoryGrid, ChangeCellsAreColouredBySign) {
    const Rgb increase{255, 94, 67}, decrease{192, 220, 192};
    // The sign of the text decides the colour, and +0.0 counts as an increase.
    EXPECT_EQ(ChangeCellColour(3, "+0.0"), increase);
    EXPECT_EQ(ChangeCellColour(5, "-1.5"), decrease);
    EXPECT_EQ(ChangeCellColour(15, "+2.0"), increase);
    // Column 2 holds a mean, not a change, so even a negative value gets no colour.
    EXPECT_EQ(ChangeCellColour(2, "-1.0"), std::nullopt);  // a negative mean is no change
    EXPECT_EQ(ChangeCellColour(0, "52 / 2021"), std::nullopt);
    EXPECT_EQ(ChangeCellColour(3, ""), std::nullopt);
}

TEST(GroupHistoryChart, OnePointPerPeriodWithTestsAndFittedAxes) {
    const platform::TDateTime today = EncodeDate(2024, 3, 13);
    GroupTests g{EncodeDate(2024, 2, 19), EncodeDate(2024, 3, 4), EncodeDate(2024, 3, 11)};
    g[0].SetFatPercent(20);
    g[1].SetFatPercent(25);
    g[2].SetFatPercent(30);
    const PeriodStatistics s = ComputeHistory(g.pointers, kWeeks, today, true);
    PointChart fat = GroupHistoryChart(s, kGroupFatPercentPage, kWeeks, today, "Kurs A", true);
    EXPECT_EQ(fat.Title, "Kurs A - Fett% Vergangenheitsdaten");
    EXPECT_EQ(fat.LeftAxisTitle, "Fett (%)");
    EXPECT_EQ(fat.BottomAxisTitle, "Woche / Jahr");
    ASSERT_EQ(fat.Series.size(), size_t(1));
    const auto& points = fat.Series[0].Points;
    // The points run oldest first over weeks 8, 10 and 11; X is the point's position, so week 10
    // sits at 1 despite the skipped week 9.
    ASSERT_EQ(points.size(), size_t(3));  // the empty week of 26 February has none
    EXPECT_EQ(points[0].Label, "8 / 2024");
    EXPECT_EQ(points[2].Label, "11 / 2024");
    EXPECT_DOUBLE_EQ(points[1].X, 1);
    EXPECT_DOUBLE_EQ(points[1].Y, 25);
    // No axis range is set until FitAxesToPoints is called.
    EXPECT_FALSE(fat.LeftRange);
    FitAxesToPoints(fat);
    // Y spans 20 to 30 and X spans 0 to 2. Each widens by a tenth of its span on both sides: 1 and
    // 0.2.
    EXPECT_DOUBLE_EQ(fat.LeftRange->Min, 19);
    EXPECT_DOUBLE_EQ(fat.LeftRange->Max, 31);
    EXPECT_DOUBLE_EQ(fat.BottomRange->Min, -0.2);
    EXPECT_DOUBLE_EQ(fat.BottomRange->Max, 2.2);

    const PeriodStatistics lb = ComputeHistory(g.pointers, kWeeks, today, false);
    const PointChart weight = GroupHistoryChart(lb, kGroupWeightPage, kWeeks, today, "Kurs A", false);
    EXPECT_EQ(weight.Title, "Kurs A - Gewicht Vergangenheitsdaten");
    EXPECT_EQ(weight.LeftAxisTitle, "Gewicht (lbs)");
    // The statistics run newest first while the points run oldest first, so the first point is the
    // last mean.
    EXPECT_DOUBLE_EQ(weight.Series[0].Points[0].Y, lb.MeanWeights.back());
}

TEST(GroupHistoryHeader, NamesTheGroupAndItsTests) {
    GroupTests g{EncodeDate(2024, 2, 19), EncodeDateTime(2024, 3, 11, 8, 15, 0)};
    CKyrGroup group;
    group.SetName("Kurs A");
    group.AddPerson(g.f.person);
    // The person count comes from the group's members, not from the tests, so a member with no
    // tests still counts.
    group.AddPerson(CKyrPerson());
    const GroupHistoryHeader h = MakeGroupHistoryHeader(group, g.pointers);
    EXPECT_EQ(h.GroupName, "Kurs A");
    EXPECT_EQ(h.PersonCount, "2");
    EXPECT_EQ(h.TestCount, "2");
    EXPECT_EQ(h.OldestDate, "19.02.2024");
    // The oldest date is shown without a time, while the latest is shown with its time of day.
    EXPECT_EQ(h.LatestDate, "11.03.2024 08:15:00");
}

}  // namespace
