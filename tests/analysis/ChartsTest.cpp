/*
 * Checks the chart data SingleTestCharts builds for the fixture's test: the bands and test line of
 * range charts, the BMI chart's axes and stacked areas, the pies, and the segmental bars with
 * their picture labels. Each Show method returns a ChartData whose Kind tells which of its fields
 * are used. The boolean argument selects metric units, and ForPage reaches the same charts by page
 * of the single-test view and segmental quantity.
 */
#include "AnalysisFixture.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/SingleTestPages.h"

#include <gtest/gtest.h>

namespace {

struct Span {
    double start, end;
};

// Bands must come in the given order with levels 0, 10, 20 and so on, one step per band.
void ExpectBands(const ChartData& c, std::initializer_list<Span> spans) {
    ASSERT_EQ(c.Kind, ChartKind::Bands);
    ASSERT_EQ(c.Bands.size(), spans.size());
    size_t k = 0;
    for (const Span& s : spans) {
        EXPECT_DOUBLE_EQ(c.Bands[k].Start, s.start) << k;
        EXPECT_DOUBLE_EQ(c.Bands[k].End, s.end) << k;
        EXPECT_DOUBLE_EQ(c.Bands[k].Level, 10.0 * k) << k;
        ++k;
    }
}

// The test line stands upright at the test's value, from -5 up to top. With the band levels above,
// top is five above the last level, e.g. 35 for four bands.
void ExpectTestLine(const ChartData& c, double value, double top) {
    ASSERT_EQ(c.TestLine.size(), size_t(2));
    EXPECT_EQ(c.TestLine[0], (ChartPoint{value, -5}));
    EXPECT_EQ(c.TestLine[1], (ChartPoint{value, top}));
}

TEST(SingleTestCharts, FatBandsOfAWomanOf45) {
    AnalysisFixture f;
    f.person.SetSex("F");
    f.test->SetAgeInTest(45);
    // The fat bands depend on the person's sex and the test's age, so both are changed before the
    // chart is built; the line stays at the fixture's 18.5 %.
    const ChartData c = SingleTestCharts(*f.test, true).ShowFatPercent();
    ExpectBands(c, {{0, 23}, {23, 34}, {34, 40}, {40, 50}});
    EXPECT_EQ(c.Bands[1].Label, "Gesunder Bereich");
    EXPECT_EQ(c.Bands[3].Colour, colours::kBandRed);
    ExpectTestLine(c, 18.5, 35);
    EXPECT_EQ(c.Title, "Berger Anna - Körperfett  12.12.2024 09:30:00");
    EXPECT_EQ(c.BottomAxisTitle, "Fett (%)");
}

TEST(SingleTestCharts, HydrationImpedanceAndBmrBands) {
    AnalysisFixture f;
    const SingleTestCharts charts(*f.test, true);
    const ChartData hydration = charts.ShowHydration();
    ExpectBands(hydration, {{40, 50}, {50, 65}, {65, 75}});
    // 58.571 matches the fixture's TBW of 41 kg over its weight of 70 kg, in percent.
    EXPECT_NEAR(hydration.TestLine[0].X, 58.571, 0.001);
    EXPECT_DOUBLE_EQ(hydration.TestLine[1].Y, 25);
    for (const ChartData& c : {charts.ShowImpedance(), charts.ShowBmr()}) {
        ASSERT_EQ(c.Bands.size(), size_t(7));
        // Seven bands end at level 60, so both lines reach 65.
        EXPECT_DOUBLE_EQ(c.Bands.back().Level, 60);
        EXPECT_DOUBLE_EQ(c.TestLine[1].Y, 65);
    }
    EXPECT_EQ(charts.ShowImpedance().BottomAxisTitle, "Impedanz (Ohms)");
    EXPECT_EQ(charts.ShowBmr().TestLine[0].X, 1673);  // whole kcal, as shown
}

TEST(SingleTestCharts, MetabolicAgeOf60IsDrawnAsComputed) {
    AnalysisFixture f;
    f.test->SetAgeInTest(60);
    const ChartData c = SingleTestCharts(*f.test, true).ShowMetabolicAge();
    // The spans are checked exactly as they are built for this age.
    ExpectBands(c, {{12, 55}, {55, 50}, {50, 50}});
    EXPECT_EQ(c.Bands[1].Label, "Normal Metabolisches Alter");
}

TEST(SingleTestCharts, AMissingValueDrawsTheBandsWithoutALine) {
    AnalysisFixture f;
    // Missing values leave the bands in place; only what is drawn from the value itself is
    // dropped.
    f.test->SetFatPercent(kNoValueD);
    f.test->SetTBW(kNoValueD);
    const SingleTestCharts charts(*f.test, true);
    EXPECT_TRUE(charts.ShowFatPercent().TestLine.empty());
    EXPECT_EQ(charts.ShowFatPercent().Bands.size(), size_t(4));
    EXPECT_TRUE(charts.ShowHydration().TestLine.empty());
    // The body-water pie keeps no slice built from a missing mass.
    EXPECT_TRUE(charts.ShowBodyWater().Slices.empty());
}

TEST(SingleTestCharts, BmiAxesForTwoHeights) {
    AnalysisFixture f;
    ChartData c = SingleTestCharts(*f.test, true).ShowBmi();
    ASSERT_EQ(c.Kind, ChartKind::Bmi);
    // The default axes run from 130 to 210 cm and from 30 to 120 kg. A test beyond them widens an
    // axis to 10 past its value, e.g. 222 cm gives a top of 232 and 25 kg a bottom of 15.
    EXPECT_DOUBLE_EQ(c.BottomRange->Min, 130);
    EXPECT_DOUBLE_EQ(c.BottomRange->Max, 210);
    EXPECT_DOUBLE_EQ(c.LeftRange->Min, 30);
    EXPECT_DOUBLE_EQ(c.LeftRange->Max, 120);
    EXPECT_EQ(*c.TestPoint, (ChartPoint{175, 70}));
    EXPECT_EQ(c.BottomAxisTitle, "Größe (cm)");
    EXPECT_EQ(c.LeftAxisTitle, "Gewicht (kg)");

    f.test->SetHeight(222);
    f.test->SetWeight(135);
    c = SingleTestCharts(*f.test, true).ShowBmi();
    EXPECT_DOUBLE_EQ(c.BottomRange->Min, 130);
    EXPECT_DOUBLE_EQ(c.BottomRange->Max, 232);
    EXPECT_DOUBLE_EQ(c.LeftRange->Min, 30);
    EXPECT_DOUBLE_EQ(c.LeftRange->Max, 145);

    f.test->SetHeight(125);
    f.test->SetWeight(25);
    c = SingleTestCharts(*f.test, true).ShowBmi();
    EXPECT_DOUBLE_EQ(c.BottomRange->Min, 115);
    EXPECT_DOUBLE_EQ(c.LeftRange->Min, 15);
}

TEST(SingleTestCharts, BmiBandsStackUpTo200Kilograms) {
    AnalysisFixture f;
    const ChartData c = SingleTestCharts(*f.test, true).ShowBmi();
    ASSERT_EQ(c.Areas.size(), size_t(6));
    EXPECT_EQ(c.Areas[0].Title, "Untergewicht");
    EXPECT_EQ(c.Areas[5].Title, "Adipös Klasse III");
    // The six areas are stacked, so the top of the last one is the sum of all six at the chart's
    // right edge.
    for (const StackedArea& a : c.Areas) ASSERT_EQ(a.Points.size(), size_t(95));
    // At 214 cm the top area begins at 39.9 x 4.5796 kg.
    double top = 0;
    for (int i = 0; i < 5; ++i) top += c.Areas[i].Points.back().Y;
    EXPECT_NEAR(top, 182.73, 0.01);
    EXPECT_NEAR(top + c.Areas[5].Points.back().Y, 200, 1e-9);
    EXPECT_EQ(c.GridLines.size(), size_t(30));
    // No point for a test without a weight, and the usual axes.
    f.test->SetWeight(kNoValueD);
    const ChartData none = SingleTestCharts(*f.test, true).ShowBmi();
    EXPECT_FALSE(none.TestPoint);
    EXPECT_DOUBLE_EQ(none.LeftRange->Min, 30);
}

TEST(SingleTestCharts, PiesInPoundsAndEcwColoursByUnit) {
    AnalysisFixture f;
    const ChartData kg = SingleTestCharts(*f.test, true).ShowFatMass();
    ASSERT_EQ(kg.Slices.size(), size_t(2));
    EXPECT_EQ(kg.Slices[0].Label, "Fettmasse (kg)");
    EXPECT_DOUBLE_EQ(kg.Slices[0].Value, 13.0);
    const ChartData lb = SingleTestCharts(*f.test, false).ShowFatMass();
    EXPECT_EQ(lb.Slices[1].Label, "Fettfreie Masse (lbs)");
    // 125.55 lbs is the fixture's 57 kg of fat-free mass in pounds.
    EXPECT_NEAR(lb.Slices[1].Value, 125.55, 0.01);

    const ChartData water = SingleTestCharts(*f.test, true).ShowBodyWater();
    // 29.0 matches the fixture's 70 kg weight less its 41 kg of TBW.
    EXPECT_DOUBLE_EQ(water.Slices[1].Value, 29.0);
    EXPECT_EQ(water.Slices[0].Colour, colours::kBlue);

    EXPECT_EQ(SingleTestCharts(*f.test, true).ShowEcwIcw().Slices[0].Colour, colours::kLightCyan);
    const ChartData ecw = SingleTestCharts(*f.test, false).ShowEcwIcw();
    // The ECW / ICW pie takes other colours in imperial units.
    EXPECT_EQ(ecw.Slices[0].Colour, colours::kRed);
    EXPECT_EQ(ecw.Slices[1].Colour, colours::kGreen);
    EXPECT_EQ(ecw.BottomAxisTitle, "ECW / ICW");
}

TEST(SingleTestCharts, SegmentalBarsAndPictureLabels) {
    AnalysisFixture f;
    f.AddSegments();
    const SingleTestCharts charts(*f.test, true);
    // Segment types index the bars: type 2 is the right arm and type 4 the trunk, whose fat label
    // shows the fixture's 20.1.
    ChartData c = charts.ShowSegmental(kSegImpedance);
    ASSERT_EQ(c.Bars.size(), size_t(5));
    EXPECT_EQ(c.Bars[2].Label, "Rechter Arm");
    EXPECT_DOUBLE_EQ(c.Bars[2].Value, 312);
    EXPECT_EQ(c.Labels.RightArm, "312.0 Ohm");
    EXPECT_EQ(c.LeftAxisTitle, "Ohm");
    c = charts.ShowSegmental(kSegFatPercent);
    EXPECT_EQ(c.LeftAxisTitle, "Prozent (%)");
    EXPECT_EQ(c.Labels.Trunk, "20.1 %");
    c = SingleTestCharts(*f.test, false).ShowSegmental(kSegMuscleMass);
    // In imperial units the muscle mass axis title is " lbs" with a leading space, and the trunk's
    // 28.4 kg shows as 62.6 lbs.
    EXPECT_EQ(c.LeftAxisTitle, " lbs");
    EXPECT_EQ(c.Labels.Trunk, "62.6 lbs");
    // The chart of every page comes through ForPage, none for the balance page.
    EXPECT_EQ(charts.ForPage(kSegmentalPage, kSegFatMass).Bars[4].Value, charts.ShowSegmental(1).Bars[4].Value);
    EXPECT_EQ(charts.ForPage(kMuscleMassBalancePage, 0).Kind, ChartKind::None);

    // A segment without a value loses its bar, leaving four, and its picture label becomes a dash.
    f.test->RightArmSegment->SetImpedance(kNoValue);
    c = SingleTestCharts(*f.test, true).ShowSegmental(kSegImpedance);
    EXPECT_EQ(c.Bars.size(), size_t(4));
    EXPECT_EQ(c.Labels.RightArm, "-");
}

}  // namespace
