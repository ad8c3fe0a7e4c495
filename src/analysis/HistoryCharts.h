#pragma once
// The charts of the history view, as plain data: per quantity one point per
// test that holds it, with the test's number as label, and the average of
// those points as a horizontal line; on the segmental page one point series
// per body segment. Reports and exports read the same data.
#include "analysis/ChartData.h"
#include "model/CKyrVavovuTest.h"

#include <optional>
#include <string>
#include <vector>

struct HistoryPoint {
    double X = 0, Y = 0;
    std::string Label;  // the test's number
    int Test = 0;       // the test's position in the list, from 0
};

struct HistorySeries {
    std::string Title;
    Rgb Colour;
    Rgb Fill;  // the points' fill
    std::vector<HistoryPoint> Points;
};

struct HistoryChart {
    std::string Title;
    std::string BottomAxisTitle;
    std::string LeftAxisTitle;
    // The tests' points at consecutive positions 0, 1, 2, ...
    std::vector<HistoryPoint> Points;
    // The mean of the points; none without points.
    std::optional<double> Average;
    std::string AverageText;  // rounded as the page's grid rounds its values
    // A fixed left axis (imperial heights in feet), else automatic.
    std::optional<AxisRange> LeftRange;
    int MinorTicks = 4;
    int LeftDecimals = 1;  // the left axis labels': the page's own rounding
    // The segmental page: right leg, left leg, right arm, left arm, trunk.
    std::vector<HistorySeries> Segments;
};

// A quantity's value for one test in the stored unit (kJ for the BMR, ratios
// and percentages as computed); the no-value mark when the test lacks it or a
// ratio has no divisor.
double HistoryRawValue(const CKyrCompleteVavovuTest& test, int page);
// The pages that list every test in their grid; the others list only the
// tests that hold their quantity.
bool ListsAllTests(int page);

// One segment's value for the segmental page's chosen quantity (SegmentalItem):
// the grid's text and the chart's point.
struct SegmentEntry {
    std::string Text;
    std::optional<double> Point;
};
SegmentEntry HistorySegmentValue(const SegmentPtr& segment, int item, bool metric);
// The body segments of the segmental page in their order, with their names.
struct SegmentOfPage {
    SegmentPtr CKyrCompleteVavovuTest::*Field;
    int NameId;
};
extern const SegmentOfPage kHistorySegments[5];

class HistoryCharts {
public:
    HistoryCharts(const std::vector<CKyrCompleteVavovuTest*>& tests, const CKyrPerson* person, bool metric)
        : tests_(tests), person_(person), metric_(metric) {}

    // The chart of a page (HistoryPage); the segmental page shows `segmentalItem`.
    HistoryChart ForPage(int page, int segmentalItem) const;
    HistoryChart ShowHistory(int page) const;
    HistoryChart ShowSegmental(int item) const;

private:
    double Display(int page, double raw) const;

    const std::vector<CKyrCompleteVavovuTest*>& tests_;
    const CKyrPerson* person_;
    bool metric_;
};
