#pragma once
// What a chart of the analysis views shows, as plain data: the widgets draw it,
// the reports and exports read it. No-values never reach these lists: a
// missing quantity leaves its point, slice or bar out.
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    int R = 0, G = 0, B = 0;
    bool operator==(const Rgb&) const = default;
};

namespace colours {
inline constexpr Rgb kLightBlue{192, 192, 255};
inline constexpr Rgb kLightCyan{159, 255, 254};
inline constexpr Rgb kLightGreen{159, 255, 170};
inline constexpr Rgb kBandGreen{30, 250, 51};
inline constexpr Rgb kYellowGreen{170, 250, 30};
inline constexpr Rgb kYellow{242, 250, 30};
inline constexpr Rgb kOrange{250, 170, 30};
inline constexpr Rgb kBandRed{250, 56, 30};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlack{0, 0, 0};
}  // namespace colours

struct ChartPoint {
    double X = 0, Y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// A horizontal bar from Start to End at the height Level: a reference band.
struct ChartBand {
    std::string Label;
    double Start = 0, End = 0;
    double Level = 0;
    Rgb Colour;
};

struct PieSlice {
    std::string Label;  // text and unit: "Fettmasse (kg)"
    double Value = 0;
    Rgb Colour;
};

// One of the stacked areas of the BMI chart: at each X, Y is the thickness of
// this area above the ones before it.
struct StackedArea {
    std::string Title;
    Rgb Colour;
    std::vector<ChartPoint> Points;
};

struct ChartLine {
    ChartPoint From, To;
};

struct ChartBar {
    int X = 0;
    std::string Label;
    double Value = 0;
    Rgb Colour;
};

struct AxisRange {
    double Min = 0, Max = 0;
};

// The value texts beside the body picture of the segmental page.
struct SegmentLabels {
    std::string RightLeg, LeftLeg, RightArm, LeftArm, Trunk;
};

enum class ChartKind { None, Bands, Pie, Bmi, Segmental };

struct ChartData {
    ChartKind Kind = ChartKind::None;
    std::string Title;
    std::string BottomAxisTitle;
    std::string LeftAxisTitle;
    // Bands: the reference bands and the vertical line at the test's value.
    std::vector<ChartBand> Bands;
    std::vector<ChartPoint> TestLine;  // empty when the value is missing
    // Pie.
    std::vector<PieSlice> Slices;
    // BMI: the class areas, dotted grid lines, the test's point and fixed axes.
    std::vector<StackedArea> Areas;
    std::vector<ChartLine> GridLines;
    std::optional<ChartPoint> TestPoint;
    std::string TestPointTitle;
    std::optional<AxisRange> BottomRange, LeftRange;
    // Segmental bars.
    std::string BarSeriesTitle;
    std::vector<ChartBar> Bars;
    SegmentLabels Labels;  // beside the body picture
};
