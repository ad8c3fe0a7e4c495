#pragma once
// What the comparison view's charts show, as plain data: per quantity one
// point per test, coloured by the class its classification gives the test,
// and the line at the mean; on the segmental page the chosen quantity of the
// five body segments as five series, read back from the segment grid.
#include "analysis/ChartData.h"
#include "analysis/PointChart.h"
#include "analysis/TextGrid.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class CKyrCompleteVavovuTest;

// The view's tabs, in order.
enum ComparisonPage {
    kHeightSheet = 0, kWeightSheet, kImpedanceSheet, kFatSheet, kFMSheet, kFFMSheet, kTBWSheet, kBMISheet,
    kBMRSheet, kHydrationSheet, kVisceralTabSheet, kMetabolicAgeTabSheet, kWHRTabSheet, kECWICWTabSheet,
    kMuscleMassTabSheet, kSegmentalTabSheet, kComparisonPageCount
};
std::string ComparisonPageCaption(int page);

// Which of the optional quantities at least one test has, and which quantity
// pages have a point on their chart.
struct ComparisonContents {
    bool Visceral = false, MetabolicAge = false, Waist = false, ECW = false, MuscleMass = false;
    bool Segments = false;  // a trunk segment
    std::array<bool, kSegmentalTabSheet> Charted{};
};
ComparisonContents ScanTests(const std::vector<CKyrCompleteVavovuTest*>& tests);
// The tabs the contents leave visible: a quantity's tab only when its chart
// has a point.
bool ComparisonPageVisible(int page, const ComparisonContents& contents);

// The colour of a class on a page's chart; none when the page's colour map
// has no colour for it (the point is then left out).
std::optional<Rgb> ClassColour(int page, int classOfTest);

// The rows of the colour legend beside the chart, top to bottom.
struct LegendRow {
    Rgb Colour;
    std::string Text;
    bool Bar = false;  // the thin bar of the average line
};
std::vector<LegendRow> ComparisonLegend();

// The chart of one of the fifteen quantity pages: series 0 the tests' points
// (x counts the points, the label is the test number), series 1 the mean line
// from the first to the last point. A test without the quantity adds no point
// and no share of the mean.
PointChart ComparisonChart(int page, const std::vector<CKyrCompleteVavovuTest*>& tests, bool metric);

// The segmental chart of the quantity `item` (0 fat percent, 1 fat mass, 2
// fat-free mass, 3 muscle mass, 4 impedance) from the segment grid: five
// series, right leg to trunk, x the grid row, labelled with the row's test
// number.
PointChart SegmentalComparisonChart(int item, const TextGrid& segmentGrid, bool metric);
