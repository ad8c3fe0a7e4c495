/*
 * Builds the point charts of the comparison pages, one page per quantity, from a table of per-page
 * rules indexed by page number. Each test that has the quantity is classified by the page's rule,
 * and its class picks a colour. Its converted value becomes a point, and the mean of the plotted
 * values draws a flat average line. ScanTests builds every quantity chart once to decide which
 * pages show. The segmental page plots numbers read from a text grid instead of the tests.
 */
#include "analysis/ComparisonCharts.h"

#include "analysis/ViewText.h"
#include "model/CKyrVavovuTest.h"
#include "model/Classification.h"
#include "model/Conversions.h"
#include "model/NoValue.h"
#include "model/ReferenceLimits.h"
#include "platform/StringTable.h"

#include <cmath>
#include <map>

using platform::LoadStr;
using Test = CKyrCompleteVavovuTest;

namespace {

// Colours beyond the shared ones, used by the class maps, the legend and the segment series.
constexpr Rgb kNavy{0, 0, 128}, kAqua{0, 255, 255}, kOlive{128, 128, 0}, kGray{128, 128, 128},
    kPurple{128, 0, 128}, kYellow{255, 255, 0}, kWhite{255, 255, 255}, kLime{0, 255, 0}, kFuchsia{255, 0, 255};

// Used only to show masses in pounds and heights in feet when metric is false.
constexpr double kLbPerKg = 2.2026431718061673;
constexpr double kFeetPerCm = 0.032808398950131233;

// Which colours a chart gives its classes.
enum class ColourMap { Standard, OnlyUnrated, RatedOnly, Visceral, MetabolicAge, WaistHip, MuscleMass };

// A class missing from a page's map has no colour, and ComparisonChart then leaves that test out.
// BMI uses RatedOnly, so a BMI test of class 0 is not plotted, while impedance plots only tests of
// class 0.
const std::map<int, Rgb>& ColoursOf(ColourMap map) {
    static const std::map<int, Rgb> standard{{1, colours::kBlack}, {2, kNavy},  {3, colours::kBlue},
                                             {4, kAqua},           {5, colours::kGreen}, {6, kOlive},
                                             {7, kGray},           {0, kPurple}};
    static const std::map<int, Rgb> unrated{{0, kPurple}};
    // The rated map is the standard map without class 0, built once from it.
    static const std::map<int, Rgb> rated = [] {
        auto m = standard;
        m.erase(0);
        return m;
    }();
    static const std::map<int, Rgb> visceral{{0, kPurple}, {1, colours::kBlack}, {2, kNavy}};
    static const std::map<int, Rgb> metabolic{{0, kPurple}, {1, colours::kBlack}, {2, kNavy}, {3, colours::kBlue}};
    static const std::map<int, Rgb> waistHip{{0, kPurple}, {1, kOlive}, {2, kAqua}, {3, colours::kBlue}, {4, kNavy}};
    static const std::map<int, Rgb> muscle{{0, kPurple}, {1, kOlive}, {2, kAqua}, {3, kNavy}};
    switch (map) {
    case ColourMap::OnlyUnrated: return unrated;
    case ColourMap::RatedOnly: return rated;
    case ColourMap::Visceral: return visceral;
    case ColourMap::MetabolicAge: return metabolic;
    case ColourMap::WaistHip: return waistHip;
    case ColourMap::MuscleMass: return muscle;
    default: return standard;
    }
}

enum class Unit { None, Percent, Mass, Height, Ohms, BmiUnit, Kcal };

// One quantity page: its texts, the value each test adds (the stored value,
// or the ratio the page plots), its imperial form, its classification.
struct Builder {
    // String id for the title; 0 makes Word compose the ECW / ICW text.
    int TitleWord;
    const char* TitleSuffix;
    int AxisWord;
    Unit AxisUnit;
    // Guards Stored and Classify: a page plots a test only when this holds, which also keeps the
    // ratio pages from dividing by zero.
    bool (*Has)(const Test&);
    // In the stored unit; these values are summed for the mean.
    float (*Stored)(const Test&);
    // Turns a stored value into the plotted one for the metric or imperial display.
    double (*Shown)(float stored, bool metric);
    int (*Classify)(const Test&);
    bool AthleticUnrated;  // body type 2 (athletic, entered by hand) gets class 0
    ColourMap Map;
};

double Same(float v, bool) { return v; }
double Mass(float kg, bool metric) { return metric ? kg : kg * kLbPerKg; }
// Divides in double and narrows the result to float.
float Ratio(double part, double whole) { return static_cast<float>(part / whole); }
int Unrated(const Test&) { return 0; }

// One entry per quantity page, in page order: entry 0 is the height page and the last is the
// muscle-mass page, matching the captions up to the segmental page.
const Builder kBuilders[kSegmentalTabSheet] = {
    {7008, "", 7008, Unit::Height, [](const Test& t) { return HasValue(t.Height); },
     [](const Test& t) { return float(t.Height); },
     [](float cm, bool metric) { return metric ? cm : cm * kFeetPerCm; },
     [](const Test& t) { return ClassifyHeight(int(t.Height), t.Gender, t.AgeInTest); }, false, ColourMap::Standard},
    {7007, "", 7007, Unit::Mass, [](const Test& t) { return HasValue(t.Weight); },
     [](const Test& t) { return float(t.Weight); }, Mass,
     [](const Test& t) { return ClassifyWeightForHeight(float(t.Weight), int(t.Height), t.Gender); }, false,
     ColourMap::Standard},
    {7153, "", 7153, Unit::Ohms, [](const Test& t) { return ImpedanceMeasured(t.Impedance); },
     [](const Test& t) { return float(t.Impedance); }, Same,
     [](const Test& t) { return ClassifyImpedance(t.Impedance); }, false, ColourMap::OnlyUnrated},
    {7004, " %", 7004, Unit::Percent, [](const Test& t) { return HasValue(t.FatPercent); },
     [](const Test& t) { return float(t.FatPercent); }, Same,
     [](const Test& t) { return ClassifyFatPercent(float(t.FatPercent), t.Gender, t.AgeInTest); }, true,
     ColourMap::Standard},
    {7109, "", 7109, Unit::Mass, [](const Test& t) { return HasValue(t.FatMass); },
     [](const Test& t) { return float(t.FatMass); }, Mass,
     [](const Test& t) { return ClassifyFatMassPercent(float(t.FatMass), float(t.Weight), t.Gender, t.AgeInTest); },
     true, ColourMap::Standard},
    {7009, "", 7110, Unit::Mass, [](const Test& t) { return HasValue(t.FFM); },
     [](const Test& t) { return float(t.FFM); }, Mass,
     [](const Test& t) { return ClassifyFatFreeMassPercent(float(t.FFM), float(t.Weight), t.Gender, t.AgeInTest); },
     true, ColourMap::Standard},
    {7151, "", 7129, Unit::Mass, [](const Test& t) { return HasValue(t.TBW); },
     [](const Test& t) { return float(t.TBW); }, Mass,
     [](const Test& t) { return ClassifyBodyWaterPercent(float(t.TBW), float(t.Weight), t.Gender); }, true,
     ColourMap::Standard},
    {7131, "", 7131, Unit::BmiUnit, [](const Test& t) { return HasValue(t.BMI); },
     [](const Test& t) { return float(t.BMI); }, Same, [](const Test& t) { return ClassifyBmi(float(t.BMI)); },
     false, ColourMap::RatedOnly},
    {7138, "", 7138, Unit::Kcal, [](const Test& t) { return HasValue(t.BMR); },
     [](const Test& t) { return float(t.BMR); },
     [](float kj, bool) { return double(BmrKcal(kj)); },
     [](const Test& t) { return ClassifyBmr(float(t.BMR)); }, false, ColourMap::Standard},
    {7012, "", 7012, Unit::Percent, [](const Test& t) { return HasValue(t.TBW) && HasValue(t.Weight); },
     [](const Test& t) { return HydrationPercent(float(t.TBW), float(t.Weight)); }, Same,
     [](const Test& t) { return ClassifyHydration(HydrationPercent(float(t.TBW), float(t.Weight)), t.Gender); },
     true, ColourMap::Standard},
    {7018, "", 7018, Unit::None, [](const Test& t) { return HasValue(t.VisceralScore); },
     [](const Test& t) { return float(t.VisceralScore); }, Same,
     [](const Test& t) { return ClassifyVisceralScore(t.VisceralScore); }, true, ColourMap::Visceral},
    {7021, "", 7021, Unit::None, [](const Test& t) { return HasValue(t.MetabolicAge); },
     [](const Test& t) { return float(t.MetabolicAge); }, Same,
     [](const Test& t) { return ClassifyMetabolicAge(t.MetabolicAge, t.AgeInTest); }, true, ColourMap::MetabolicAge},
    {7016, "", 7016, Unit::None,
     [](const Test& t) { return HasValue(t.WaistCircum) && HasValue(t.HipCircum) && t.HipCircum != 0; },
     [](const Test& t) { return Ratio(t.WaistCircum, t.HipCircum); }, Same,
     [](const Test& t) { return ClassifyWaistHipRatio(Ratio(t.WaistCircum, t.HipCircum), t.Gender); }, true,
     ColourMap::WaistHip},
    {0, "", 0, Unit::None, [](const Test& t) { return HasValue(t.ECW) && HasValue(t.ICW) && t.ICW != 0; },
     [](const Test& t) { return Ratio(t.ECW, t.ICW); }, Same, Unrated, false, ColourMap::OnlyUnrated},
    {7177, "", 7177, Unit::None, [](const Test& t) { return HasValue(t.MuscleMass); },
     [](const Test& t) { return float(t.MuscleMass); }, Mass,
     [](const Test& t) { return ClassifyMuscleMassRatio(float(t.MuscleMass) / float(t.Weight)); }, true,
     ColourMap::MuscleMass},
};

// "ECW / ICW" has no word of its own.
std::string Word(int id) { return id ? LoadStr(id) : LoadStr(7193) + " / " + LoadStr(7194); }

// Empty for Unit::None, which ComparisonChart takes as the sign to leave the unit off the axis
// title.
std::string UnitText(Unit unit, bool metric) {
    switch (unit) {
    case Unit::Percent: return "%";
    case Unit::Mass: return MassUnit(metric);
    case Unit::Height: return LoadStr(metric ? 7028 : 7030);
    case Unit::Ohms: return LoadStr(7150);
    case Unit::BmiUnit: return LoadStr(7024);
    case Unit::Kcal: return LoadStr(7025);
    default: return "";
    }
}

// Left axis: automatic with four minor ticks; imperial heights in feet from 4
// to 8 with one minor tick per inch.
void SetupAxes(PointChart& chart, int page, bool metric) {
    chart.LeftMinorTicks = 4;
    if (page == kHeightSheet && !metric) {
        chart.LeftRange = AxisRange{4, 8};
        // Eleven minor ticks split each foot into twelve parts, one per inch.
        chart.LeftMinorTicks = 11;
    }
}

// Decimals of a page's values as the grid rounds them: whole kcal and ohms,
// the waist-hip ratio to hundredths, the rest to tenths.
int PageDecimals(int page) {
    if (page == kBMRSheet || page == kImpedanceSheet) return 0;
    return page == kWHRTabSheet ? 2 : 1;
}

std::string MeanText(int page, double shown) {
    switch (PageDecimals(page)) {
    // Whole values round half away from zero: a mean of 62.5 shows as 63.
    case 0: return IntegerText(int(std::lround(shown)));
    case 2: return TwoDecimals(shown);
    default: return OneDecimal(shown);
    }
}

}  // namespace

std::string ComparisonPageCaption(int page) {
    static const char* const captions[kComparisonPageCount] = {
        "Größe", "Gewicht", "Impedanz", "Fett %", "Fettmasse", "FFM", "Körperwasser", "BMI", "BMR",
        "Wassereinlagerung", "Viszeral", "Metabolisches Alter", "WHR", "ECW / ICW", "Muskelmasse",
        "Segmentale Auswertung"};
    // Pages outside the table get an empty caption.
    return page >= 0 && page < kComparisonPageCount ? captions[page] : "";
}

ComparisonContents ScanTests(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    ComparisonContents c;
    for (const Test* t : tests) {
        // Each flag is set as soon as one test has the value, and is never cleared.
        c.Visceral |= HasValue(t->VisceralScore);
        c.MetabolicAge |= HasValue(t->MetabolicAge);
        c.Waist |= HasValue(t->WaistCircum);
        c.ECW |= HasValue(t->ECW);
        c.MuscleMass |= HasValue(t->MuscleMass);
        c.Segments |= t->TrunkSegment != nullptr;
    }
    for (int page = 0; page < kSegmentalTabSheet; ++page)
        c.Charted[std::size_t(page)] = !ComparisonChart(page, tests, true).Series.front().Points.empty();
    return c;
}

bool ComparisonPageVisible(int page, const ComparisonContents& c) {
    // The segmental page depends only on some test having trunk segment data; it has no builder.
    if (page == kSegmentalTabSheet) return c.Segments;
    return page >= 0 && page < kSegmentalTabSheet && c.Charted[std::size_t(page)];
}

std::optional<Rgb> ClassColour(int page, int classOfTest) {
    // The segmental page and out-of-range pages have no class colours.
    if (page < 0 || page >= kSegmentalTabSheet) return std::nullopt;
    const auto& map = ColoursOf(kBuilders[page].Map);
    const auto it = map.find(classOfTest);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::vector<LegendRow> ComparisonLegend() {
    // The rows do not depend on the page; the last two are the average-line row and the red row.
    return {{colours::kBlack, "Sehr hoch"},       {kNavy, "Hoch"},
            {colours::kBlue, "Ziemlich hoch"},     {kAqua, "Normal"},
            {colours::kGreen, "Ziemlich niedrig"}, {kOlive, "Niedrig"},
            {kGray, "Sehr niedrig"},               {kPurple, "Kann nicht einordnen"},
            {colours::kBlack, "Durchschnittslinie", true}, {colours::kRed, "Nicht ausgewählt"}};
}

PointChart ComparisonChart(int page, const std::vector<CKyrCompleteVavovuTest*>& tests, bool metric) {
    PointChart chart;
    // The segmental page and out-of-range pages give an empty chart without series, so callers
    // that read Series.front must pass a quantity page.
    if (page < 0 || page >= kSegmentalTabSheet) return chart;
    const Builder& b = kBuilders[page];
    chart.Title = LoadStr(7162) + " " + Word(b.TitleWord) + b.TitleSuffix;
    const std::string unit = UnitText(b.AxisUnit, metric);
    chart.LeftAxisTitle = unit.empty() ? Word(b.AxisWord) : TitleWithUnit(Word(b.AxisWord), unit);
    chart.BottomAxisTitle = "Test #";
    PointSeries points;
    float sum = 0;
    // X counts only the plotted points, while the label keeps the test's 1-based place. If test 2
    // of three lacks a value, tests 1 and 3 sit at X 0 and 1, labelled "1" and "3".
    for (size_t i = 0; i < tests.size(); ++i) {
        const Test& t = *tests[i];
        if (!b.Has(t)) continue;
        // On pages marked AthleticUnrated, a test of body type 2 is class 0 whatever its value, so
        // it takes the unrated colour.
        const int cls = b.AthleticUnrated && t.BodyType == 2 ? 0 : b.Classify(t);
        const std::optional<Rgb> colour = ClassColour(page, cls);
        // A test whose class has no colour is neither drawn nor counted in the mean.
        if (!colour) continue;
        const float stored = b.Stored(t);
        sum += stored;
        points.Points.push_back(
            {double(points.Points.size()), b.Shown(stored, metric), std::to_string(i + 1), *colour});
    }
    PointSeries average;
    average.Title = "Durchschnittslinie";
    average.Line = true;
    average.Markers = false;
    average.Marks = true;
    average.Colour = colours::kBlack;
    if (!points.Points.empty()) {
        // The mean is taken in stored units and converted once, as each point was.
        const float mean = sum / float(points.Points.size());
        const double shown = b.Shown(mean, metric);
        average.MarkText = MeanText(page, shown);
        // A flat line from the first to the last plotted X; with a single point, both ends lie at
        // X 0.
        average.Points = {{0, shown, "", colours::kBlack},
                          {double(points.Points.size() - 1), shown, "", colours::kBlack}};
    }
    chart.Series = {std::move(points), std::move(average)};
    SetupAxes(chart, page, metric);
    // Axis decimals follow the rounding used for the mean mark.
    chart.LeftDecimals = PageDecimals(page);
    return chart;
}

PointChart SegmentalComparisonChart(int item, const TextGrid& segmentGrid, bool metric) {
    static const int titles[] = {7116, 7010, 7009, 7122, 7153};
    PointChart chart;
    chart.Legend = true;
    chart.LeftMinorTicks = 4;
    // An item outside 0 to 4 falls back to item 0.
    item = item >= 0 && item < 5 ? item : 0;
    chart.LeftDecimals = item == 4 ? 0 : 1;  // whole ohms
    chart.Title = LoadStr(titles[item]);
    // Item 0 is a percentage, item 4 uses string 7123 with no unit added, and the rest show the
    // mass unit.
    chart.LeftAxisTitle = item == 0   ? LoadStr(7157) + " (%)"
                          : item == 4 ? LoadStr(7123)
                                      : MassUnit(metric);
    chart.BottomAxisTitle = "Test #";
    const struct {
        const char* title;
        MarkerShape shape;
        Rgb colour, fill;
    } segments[] = {{"Rechtes Bein", MarkerShape::Rectangle, colours::kGreen, colours::kRed},
                    {"Linkes Bein", MarkerShape::Circle, kYellow, colours::kBlue},
                    {"Rechte Hand", MarkerShape::Triangle, colours::kBlue, kYellow},
                    {"Linke Hand", MarkerShape::DownTriangle, kWhite, kLime},
                    {"Rumpf", MarkerShape::Diamond, kGray, kFuchsia}};
    for (int s = 0; s < 5; ++s) {
        PointSeries series;
        series.Title = segments[s].title;
        series.Shape = segments[s].shape;
        series.Colour = segments[s].colour;
        series.Fill = segments[s].fill;
        // Row 0 of the grid is skipped. Each later row gives one point per segment, with its label
        // in column 0 and the five segments in columns 3 to 7, in the order of segments.
        for (size_t r = 1; r < segmentGrid.size(); ++r) {
            double value = 0;
            // A short row, or a cell that CellNumber cannot read, leaves that segment's point out.
            // X is the row number, so it starts at 1, unlike the 0-based X of ComparisonChart.
            if (size_t(s + 3) < segmentGrid[r].size() && CellNumber(segmentGrid[r][s + 3], value))
                series.Points.push_back({double(r), value, segmentGrid[r][0], segments[s].fill});
        }
        chart.Series.push_back(std::move(series));
    }
    return chart;
}
