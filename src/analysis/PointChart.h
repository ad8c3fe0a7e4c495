#pragma once
// What the comparison and group history charts show, as plain data: series of
// points along numbered positions, each point with its label and colour. The
// widgets draw it; the reports and exports read it.
#include "analysis/ChartData.h"

#include <optional>
#include <string>
#include <vector>

struct LabelledPoint {
    double X = 0, Y = 0;
    std::string Label;  // the bottom axis text at X; empty for none
    Rgb Colour;
};

enum class MarkerShape { Diamond, Rectangle, Circle, Triangle, DownTriangle };

struct PointSeries {
    std::string Title;     // the legend's text
    bool Line = false;     // points joined by a line
    bool Markers = true;   // the points drawn as markers
    bool Marks = false;    // each point's value written beside it
    std::string MarkText;  // what Marks write, rounded as the grids round; empty: the raw value
    MarkerShape Shape = MarkerShape::Diamond;
    Rgb Colour;            // the line, and markers without a colour of their own
    std::optional<Rgb> Fill;  // the markers' fill when it differs from Colour
    std::vector<LabelledPoint> Points;
};

struct PointChart {
    std::string Title, BottomAxisTitle, LeftAxisTitle;
    std::vector<PointSeries> Series;
    bool Legend = false;            // the chart's own legend, by series title
    bool VerticalLabels = false;    // the bottom axis texts turned by 90 degrees
    std::optional<AxisRange> LeftRange, BottomRange;  // automatic when unset
    int LeftMinorTicks = 0;
    int LeftDecimals = 1;  // the left axis labels': the quantity's own rounding
};

// A number as the charts write it ("#,##0.#" without the thousands
// separator): one decimal at most, none when it is zero.
std::string ChartNumber(double value);
