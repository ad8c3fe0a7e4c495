// What the comparison view shows of a set of tests: the charts coloured by
// class, the three grids and the text copied to the clipboard.
#include "AnalysisFixture.h"
#include "analysis/AxisTicks.h"
#include "analysis/ComparisonCharts.h"
#include "analysis/ComparisonGrids.h"

#include <gtest/gtest.h>

namespace {

// The colour the charts give a point they cannot rate: class 0 on the fat, impedance and ECW / ICW
// pages, and each point on the pages checked in UnratedTestsArePurple.
constexpr Rgb kPurple{128, 0, 128};

// Copies of the fixture's test, created a day apart in list order.
class TestSet {
public:
    // Fills owned and pointers in the same order, so s[i] and s.pointers[i] name the same test.
    // The pointers stay valid as owned grows, because moving a unique_ptr does not move the object
    // it holds.
    explicit TestSet(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // Each entry is a copy, so a later change to s.f.test (as AddSegments makes) does not
            // reach the set unless it is copied in with a setter.
            auto t = std::make_unique<CKyrCompleteVavovuTest>(*f.test);
            t->SetCreated(f.test->Created + double(i));
            // get() is taken before the move, because t is empty afterwards.
            pointers.push_back(t.get());
            owned.push_back(std::move(t));
        }
    }
    // Setters called through this change the very objects that s.pointers hands to the functions
    // under test.
    CKyrCompleteVavovuTest& operator[](size_t i) { return *owned[i]; }

    // The constructor body can read f.test because members are built before the body runs.
    AnalysisFixture f;
    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> owned;
    std::vector<CKyrCompleteVavovuTest*> pointers;
};

// Series 0 holds one point per test with a value, and series 1 holds the mean line. at(0) throws
// on a chart with no series.
const std::vector<LabelledPoint>& PointsOf(const PointChart& c) { return c.Series.at(0).Points; }

// std::nullopt means the page gives that class no colour. For example, class 0 is purple on the
// fat page but has no colour on the BMI page.
TEST(ComparisonColours, EachChartsMapGivesItsClassesTheirColours) {
    const struct {
        int page, cls;
        std::optional<Rgb> colour;
    } cases[] = {
        {kFatSheet, 1, Rgb{0, 0, 0}},          {kFatSheet, 2, Rgb{0, 0, 128}},
        {kFatSheet, 3, Rgb{0, 0, 255}},        {kFatSheet, 4, Rgb{0, 255, 255}},
        {kFatSheet, 5, Rgb{0, 128, 0}},        {kFatSheet, 6, Rgb{128, 128, 0}},
        {kFatSheet, 7, Rgb{128, 128, 128}},    {kFatSheet, 0, kPurple},
        {kImpedanceSheet, 0, kPurple},         {kImpedanceSheet, 4, std::nullopt},
        {kBMISheet, 0, std::nullopt},          {kBMISheet, 7, Rgb{128, 128, 128}},
        {kVisceralTabSheet, 2, Rgb{0, 0, 128}}, {kVisceralTabSheet, 3, std::nullopt},
        {kMetabolicAgeTabSheet, 3, Rgb{0, 0, 255}},
        {kWHRTabSheet, 1, Rgb{128, 128, 0}},   {kWHRTabSheet, 4, Rgb{0, 0, 128}},
        {kWHRTabSheet, 5, std::nullopt},       {kMuscleMassTabSheet, 3, Rgb{0, 0, 128}},
        {kECWICWTabSheet, 0, kPurple},         {kSegmentalTabSheet, 0, std::nullopt},
    };
    // Each failure names its page and class.
    for (const auto& c : cases) EXPECT_EQ(ClassColour(c.page, c.cls), c.colour) << c.page << "/" << c.cls;
    // No point is ever drawn in the legend's "not selected" red.
    const auto legend = ComparisonLegend();
    // Entry 9 is the "not selected" colour, and entry 8 is drawn as a bar.
    ASSERT_EQ(legend.size(), size_t(10));
    EXPECT_EQ(legend[7].Text, "Kann nicht einordnen");
    EXPECT_TRUE(legend[8].Bar);
    // Covers every page before the segmental one and classes 0 to 7. An empty optional also
    // compares unequal to the red.
    for (int page = 0; page < kSegmentalTabSheet; ++page)
        for (int cls = 0; cls <= 7; ++cls) EXPECT_NE(ClassColour(page, cls), legend[9].Colour);
}

// With s[0] lacking a BMI, the one point sits at X 0 but keeps the label "2", the 1-based number
// of its test. Both ends of the mean line sit at that X, and its Y is the mean of the one value.
TEST(ComparisonCharts, PointsSkipTestsWithoutTheValueButKeepTheirNumbers) {
    TestSet s(2);
    s[0].SetBMI(kNoValueD);
    const PointChart bmi = ComparisonChart(kBMISheet, s.pointers, true);
    EXPECT_EQ(bmi.Title, "Vergleichen Body Mass Index");
    EXPECT_EQ(bmi.LeftAxisTitle, "Body Mass Index (kg/m²)");
    ASSERT_EQ(PointsOf(bmi).size(), size_t(1));
    EXPECT_DOUBLE_EQ(PointsOf(bmi)[0].X, 0);
    EXPECT_EQ(PointsOf(bmi)[0].Label, "2");
    const auto& average = bmi.Series.at(1).Points;
    ASSERT_EQ(average.size(), size_t(2));
    EXPECT_DOUBLE_EQ(average[0].X, 0);
    EXPECT_DOUBLE_EQ(average[1].X, 0);
    EXPECT_NEAR(average[0].Y, 22.9, 1e-5);
    // No test with a value: no point and no average line.
    s[1].SetBMI(kNoValueD);
    // Series 1 still exists but is empty, so the chart keeps both series.
    EXPECT_TRUE(ComparisonChart(kBMISheet, s.pointers, true).Series.at(1).Points.empty());
}

// s[1] is purple only on the height, fat, FM and FFM pages, and s[2] on the body-composition pages
// but not on height, weight or BMI. On impedance, BMR and ECW / ICW, every test is purple.
TEST(ComparisonCharts, UnratedTestsArePurple) {
    TestSet s(3);
    s[1].SetAgeInTest(17);
    s[2].SetBodyType(2);
    // Rebuilds the metric chart on each call. Indexing by test works here only because every test
    // holds every value.
    const auto colourOf = [&](int page, size_t test) { return PointsOf(ComparisonChart(page, s.pointers, true))[test].Colour; };
    for (int page : {kHeightSheet, kFatSheet, kFMSheet, kFFMSheet}) EXPECT_EQ(colourOf(page, 1), kPurple) << page;
    for (int page : {kTBWSheet, kFatSheet, kFMSheet, kFFMSheet, kHydrationSheet, kVisceralTabSheet,
                     kMetabolicAgeTabSheet, kWHRTabSheet, kMuscleMassTabSheet})
        EXPECT_EQ(colourOf(page, 2), kPurple) << page;
    for (int page : {kHeightSheet, kWeightSheet, kBMISheet}) EXPECT_NE(colourOf(page, 2), kPurple) << page;
    for (int page : {kImpedanceSheet, kBMRSheet, kECWICWTabSheet})
        for (size_t t = 0; t < 3; ++t) EXPECT_EQ(colourOf(page, t), kPurple) << page;
}

TEST(ComparisonCharts, TitlesUnitsAndImperialValues) {
    TestSet s(2);
    s[0].SetHeight(180);
    s[0].SetWeight(75.3);
    const PointChart weight = ComparisonChart(kWeightSheet, s.pointers, true);
    EXPECT_EQ(weight.Title, "Vergleichen Gewicht");
    EXPECT_EQ(weight.LeftAxisTitle, "Gewicht (kg)");
    EXPECT_EQ(weight.BottomAxisTitle, "Test #");
    EXPECT_EQ(ComparisonChart(kFatSheet, s.pointers, true).Title, "Vergleichen Fett %");
    EXPECT_EQ(ComparisonChart(kFatSheet, s.pointers, true).LeftAxisTitle, "Fett (%)");
    EXPECT_EQ(ComparisonChart(kVisceralTabSheet, s.pointers, true).LeftAxisTitle, "Viszerales Fett");
    EXPECT_EQ(ComparisonChart(kECWICWTabSheet, s.pointers, true).Title, "Vergleichen ECW / ICW");
    EXPECT_EQ(ComparisonChart(kFFMSheet, s.pointers, true).LeftAxisTitle, "Fettfreie Masse (kg)");

    // 180 cm is 180 / 30.48 = 5.9055 ft. The imperial height axis is fixed at 4 to 8 ft, and its
    // 11 minor ticks split each foot into twelve.
    const PointChart feet = ComparisonChart(kHeightSheet, s.pointers, false);
    EXPECT_NEAR(PointsOf(feet)[0].Y, 5.9055, 1e-4);
    EXPECT_EQ(feet.LeftAxisTitle, "Größe (ft,in)");
    ASSERT_TRUE(feet.LeftRange);
    EXPECT_DOUBLE_EQ(feet.LeftRange->Min, 4);
    EXPECT_DOUBLE_EQ(feet.LeftRange->Max, 8);
    EXPECT_EQ(feet.LeftMinorTicks, 11);
    // The metric height axis has no fixed range.
    EXPECT_FALSE(ComparisonChart(kHeightSheet, s.pointers, true).LeftRange);
    const PointChart pounds = ComparisonChart(kWeightSheet, s.pointers, false);
    EXPECT_EQ(pounds.LeftAxisTitle, "Gewicht (lbs)");
    // 75.3 kg × 2.2026 ≈ 165.859 lbs. The mean below uses s[1]'s weight of 70 kg: 72.65 kg gives
    // about 160.02 lbs.
    EXPECT_NEAR(PointsOf(pounds)[0].Y, 165.859, 1e-3);
    // The mean is taken of the stored values, then converted.
    EXPECT_NEAR(pounds.Series[1].Points[0].Y, (75.3 + 70) / 2 * 2.2026431718061673, 1e-3);
    // BMR in kilocalories of whole kilojoules.
    EXPECT_EQ(PointsOf(ComparisonChart(kBMRSheet, s.pointers, true))[0].Y, 1673);
}

// With no waist or visceral values in any test, those tabs are hidden. The segmental tab stays
// hidden until any one test holds a segment.
TEST(ComparisonPages, OptionalTabsFollowWhatTheTestsHold) {
    TestSet s(2);
    for (size_t i = 0; i < 2; ++i) {
        s[i].SetWaistCircum(kNoValueD);
        s[i].SetVisceralScore(kNoValue);
    }
    ComparisonContents c = ScanTests(s.pointers);
    EXPECT_FALSE(ComparisonPageVisible(kWHRTabSheet, c));
    EXPECT_FALSE(ComparisonPageVisible(kVisceralTabSheet, c));
    EXPECT_FALSE(ComparisonPageVisible(kSegmentalTabSheet, c));
    EXPECT_TRUE(ComparisonPageVisible(kMetabolicAgeTabSheet, c));
    EXPECT_TRUE(ComparisonPageVisible(kBMISheet, c));
    // AddSegments changes only the fixture's own test, so its trunk segment is copied into s[1] by
    // hand.
    s.f.AddSegments();
    s[1].SetTrunkSegment(s.f.test->TrunkSegment);
    EXPECT_TRUE(ComparisonPageVisible(kSegmentalTabSheet, ScanTests(s.pointers)));
    EXPECT_EQ(ComparisonPageCaption(kSegmentalTabSheet), "Segmentale Auswertung");
}

// A chart without a point is not offered: no test with an impedance (the
// analysers without one report 1) leaves the "Impedanz" tab out.
TEST(ComparisonPages, AQuantityNoTestHoldsHasNoTab) {
    // The copies start with the fixture's impedance, so the tab shows. Setting 1 on both removes
    // every point.
    TestSet s(2);
    EXPECT_TRUE(ComparisonPageVisible(kImpedanceSheet, ScanTests(s.pointers)));
    for (size_t i = 0; i < 2; ++i) s[i].SetImpedance(1);
    const ComparisonContents c = ScanTests(s.pointers);
    EXPECT_FALSE(ComparisonPageVisible(kImpedanceSheet, c));
    EXPECT_TRUE(ComparisonChart(kImpedanceSheet, s.pointers, true).Series.front().Points.empty());
    // For each page before the segmental one, a tab is visible exactly when its chart has a point.
    for (int page = 0; page < kSegmentalTabSheet; ++page)
        EXPECT_EQ(ComparisonPageVisible(page, c), !ComparisonChart(page, s.pointers, true).Series.front().Points.empty())
            << ComparisonPageCaption(page);
}

// The axis ticks step in round numbers no finer than the quantity's rounding,
// so that labels with that rounding differ from tick to tick.
TEST(AxisTicks, StepNoFinerThanTheQuantitysRounding) {
    // lo and hi are the data range and decimals is the rounding. For example, 62 to 84 at one
    // decimal widens to 60 to 85 in steps of 5, while 0.9295 to 0.9405 at two decimals steps by
    // 0.01, no finer. An empty range 0 to 0 opens to 0 to 1.
    const struct {
        double lo, hi;
        int decimals;
        double min, max, step;
    } cases[] = {
        {0.9295, 0.9405, 2, 0.92, 0.95, 0.01},  // waist-hip ratios 0,93 to 0,94
        {0.5, 1.5, 2, 0.4, 1.6, 0.2},
        {70.1, 70.3, 1, 70.1, 70.3, 0.1},
        {62.0, 84.0, 1, 60, 85, 5},
        {1673, 1674, 0, 1673, 1674, 1},          // whole kcal
        {4, 8, 1, 4, 8, 1},                      // imperial heights, fixed
        {0, 0, 0, 0, 1, 1},                      // one position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        // The rounding is passed back unchanged in Decimals.
        const AxisTicks t = TicksFor(c.lo, c.hi, c.decimals);
        EXPECT_NEAR(t.Min, c.min, 1e-9);
        EXPECT_NEAR(t.Max, c.max, 1e-9);
        EXPECT_NEAR(t.Step, c.step, 1e-9);
        EXPECT_EQ(t.Decimals, c.decimals);
    }
    // The pages' own rounding: hundredths for the waist-hip ratio, whole kcal.
    TestSet s(2);
    // Each page has its own rounding: two decimals for WHR, none for BMR and one for weight.
    EXPECT_EQ(ComparisonChart(kWHRTabSheet, s.pointers, true).LeftDecimals, 2);
    EXPECT_EQ(ComparisonChart(kBMRSheet, s.pointers, true).LeftDecimals, 0);
    EXPECT_EQ(ComparisonChart(kWeightSheet, s.pointers, true).LeftDecimals, 1);
}

// Skipped where no German locale exists. Data holds a header row and then one row per test, with
// decimal commas and fat mass rounded to tenths: 15.26 shows as "15,3 kg".
TEST(ComparisonGrids, CellsInGermanNumbersMetricAndImperial) {
    GermanNumbers german;
    if (!german.Active()) GTEST_SKIP() << "no German locale";
    TestSet s(2);
    s[0].SetWeight(75.3);
    s[0].SetFatMass(15.26);
    s[0].SetHeight(180);
    s[1].SetHeight(182);
    const ComparisonGrids metric = FillComparisonGrids(s.pointers, 0, true);
    ASSERT_EQ(metric.Data.size(), size_t(3));
    EXPECT_EQ(metric.Data[0], (std::vector<std::string>{"#", "Besitzer", "Datum", "Größe", "Gewicht", "Impedanz",
                                                        "Fett %", "Fettmasse", "FFM", "TBW", "BMI", "BMR",
                                                        "Wassereinlagerung", "WHR"}));
    EXPECT_EQ(metric.Data[1], (std::vector<std::string>{"1", "Berger Anna", "12.12.2024", "180", "75,3", "480 ohm",
                                                        "18,5", "15,3 kg", "57,0 kg", "41,0 kg", "22,9",
                                                        "1673 kcal", "54,4", "0,85"}));
    // 180 cm is 70.87 in, shown as 5 ft 11 in. 182 cm is 71.65 in, whose 11.65 in rounds up to a
    // whole foot, giving 6 ft 0 in. The impedance unit is spelt "ohm" in metric and "Ohm" in
    // imperial.
    const ComparisonGrids imperial = FillComparisonGrids(s.pointers, 0, false);
    EXPECT_EQ(imperial.Data[1][3], "5 ' 11 \"");
    EXPECT_EQ(imperial.Data[2][3], "6 ' 0 \"");
    EXPECT_EQ(imperial.Data[1][4], "165,9");
    EXPECT_EQ(imperial.Data[1][5], "480 Ohm");
    EXPECT_EQ(imperial.Data[1][7], "33,6 lbs");
}

// With no waist in any test, each Data row drops to 13 cells. The segment grid lists only tests
// holding segments, so its row 1 is test "2". Without GermanNumbers, cells use a decimal point.
TEST(ComparisonGrids, OptionalColumnsRowsAndSegments) {
    TestSet s(3);
    for (size_t i = 0; i < 3; ++i) s[i].SetWaistCircum(kNoValueD);
    s[0].SetVisceralScore(kNoValue);
    s.f.AddSegments();
    s[1].SetTrunkSegment(s.f.test->TrunkSegment);
    s[1].SetRightLegSegment(s.f.test->RightLegSegment);
    const ComparisonGrids g = FillComparisonGrids(s.pointers, 1, true);
    for (const auto& row : g.Data) EXPECT_EQ(row.size(), size_t(13));
    ASSERT_TRUE(g.MoreShown);
    ASSERT_EQ(g.More.size(), size_t(4));
    EXPECT_EQ(g.More[0][6], "ECW / ICW");
    // Test 1 has no visceral score and shows "NA".
    EXPECT_EQ(g.More[1][3], "NA");
    EXPECT_EQ(g.More[2][3], "6");
    EXPECT_EQ(g.More[2][6], "0.7");
    ASSERT_EQ(g.Segment.size(), size_t(2));
    EXPECT_EQ(g.Segment[1][0], "2");
    EXPECT_EQ(g.Segment[1][3], "1.2 kg");
    EXPECT_EQ(g.Segment[1][4], "");  // no left leg
    EXPECT_EQ(g.Segment[1][7], "6.8 kg");
    // Maps a grid row back to an index in the test list. Segment row 1 gives test 1 and Data row 3
    // gives test 2, while the header row gives -1.
    EXPECT_EQ(TestIndexOfRow(g.Segment, true, 1), 1);
    EXPECT_EQ(TestIndexOfRow(g.Data, false, 3), 2);
    EXPECT_EQ(TestIndexOfRow(g.Data, false, 0), -1);
    // The middle argument picks the quantity: 4 gives Ohm, 0 gives percent and 3 gives lbs in
    // imperial.
    EXPECT_EQ(FillComparisonGrids(s.pointers, 4, false).Segment[1][7], "27 Ohm");
    EXPECT_EQ(FillComparisonGrids(s.pointers, 0, false).Segment[1][3], "17.5%");
    EXPECT_EQ(FillComparisonGrids(s.pointers, 3, false).Segment[1][7], "62.6 lbs");
}

// Even with two tests and nothing to show, More and Segment keep four rows. The unused rows hold
// eight empty strings and map to no test.
TEST(ComparisonGrids, UnfilledGridsKeepTheirEmptyRows) {
    TestSet s(2);
    for (size_t i = 0; i < 2; ++i) {
        s[i].SetVisceralScore(kNoValue);
        s[i].SetMetabolicAge(kNoValue);
    }
    const ComparisonGrids g = FillComparisonGrids(s.pointers, 0, true);
    EXPECT_FALSE(g.MoreShown);
    ASSERT_EQ(g.More.size(), size_t(4));
    ASSERT_EQ(g.Segment.size(), size_t(4));
    EXPECT_EQ(g.Segment[3], std::vector<std::string>(8));
    EXPECT_EQ(TestIndexOfRow(g.More, false, 1), -1);
}

// Fourteen columns give 13 tabs per line: a header line plus two test lines.
TEST(ComparisonClipboard, OneLinePerRowTabsBetweenCellsCrLfAfterEach) {
    TestSet s(2);
    const ComparisonGrids g = FillComparisonGrids(s.pointers, 0, true);
    const std::string text = TabSeparatedText(g.Data);
    size_t lines = 0, from = 0;
    // Each search starts just past the previous CRLF, so from ends at the text's size only if the
    // last line ends with CRLF.
    for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2, ++lines) {
        const std::string line = text.substr(from, end - from);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 13) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    EXPECT_EQ(lines, size_t(3));
    EXPECT_EQ(from, text.size());  // the last line is ended too
    EXPECT_EQ(text.substr(0, 16), "#\tBesitzer\tDatum");
    // Empty cells still get their tabs, and an empty grid gives an empty string.
    EXPECT_EQ(TabSeparatedText({{"a", "", "c"}, {"", "", ""}}), "a\t\tc\r\n\t\t\r\n");
    EXPECT_EQ(TabSeparatedText({}), "");
}

// A cell's number is read with either decimal sign, after a leading space and before a unit. "-",
// "" and "NA" are refused.
TEST(ComparisonSegmentalChart, ReadsTheGridsNumbersInAnyLocale) {
    const struct {
        const char* cell;
        bool ok;
        double value;
    } cells[] = {{"12,3 lbs", true, 12.3}, {"12.3 kg", true, 12.3}, {" 27 Ohm", true, 27}, {"17,5%", true, 17.5},
                 {"-", false, 0},          {"", false, 0},          {"NA", false, 0}};
    for (const auto& c : cells) {
        // v is only checked when the parse succeeds.
        double v = -1;
        EXPECT_EQ(CellNumber(c.cell, v), c.ok) << c.cell;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.cell;
        }
    }
    // The grid mixes "12,3" and "5.5" while the German locale is active.
    GermanNumbers german;  // the parse must not depend on it
    const TextGrid grid{{"#", "", "", "", "", "", "", ""},
                        {"1", "", "", "12,3 lbs", "1,0 lbs", "2,0 lbs", "3,0 lbs", "4,0 lbs"},
                        {"3", "", "", "5.5 lbs", "", "2.5 lbs", "3.5 lbs", "4.5 lbs"}};
    // There is one series per segment column (3 to 7), so column 3 becomes "Rechtes Bein". The X
    // of a point is its test number minus one, so "3" gives X 2. Row 3's empty column 4 leaves
    // series 1 with one point.
    const PointChart chart = SegmentalComparisonChart(1, grid, false);
    EXPECT_EQ(chart.Title, "FM");
    EXPECT_EQ(chart.LeftAxisTitle, "lbs");
    ASSERT_EQ(chart.Series.size(), size_t(5));
    EXPECT_EQ(chart.Series[0].Title, "Rechtes Bein");
    ASSERT_EQ(chart.Series[0].Points.size(), size_t(2));
    EXPECT_DOUBLE_EQ(chart.Series[0].Points[0].Y, 12.3);
    EXPECT_DOUBLE_EQ(chart.Series[0].Points[1].X, 2);
    EXPECT_EQ(chart.Series[1].Points.size(), size_t(1));
    EXPECT_EQ(SegmentalComparisonChart(0, grid, true).LeftAxisTitle, "Prozent (%)");
    EXPECT_EQ(SegmentalComparisonChart(4, grid, true).Title, "Impedanz");
}

}  // namespace
