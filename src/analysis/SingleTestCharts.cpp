/*
 * Builds the ChartData of each single-test page from one test and the unit flag. Most pages are
 * band charts, where coloured value ranges are stacked with a vertical line at the test's value.
 * The others are two-slice pies, the BMI area chart and the segmental bar chart. ForPage chooses
 * the builder, and every title passes through ChartTitle. A missing value leaves out the test
 * line, the slice or the bar instead of failing.
 */
#include "analysis/SingleTestCharts.h"

#include "analysis/SingleTestPages.h"
#include "analysis/SingleTestStatus.h"
#include "analysis/ViewText.h"
#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/ReferenceLimits.h"
#include "platform/StringTable.h"

#include <algorithm>

using platform::LoadStr;
using namespace colours;

namespace {

// The pies convert pounds with this factor and round the result through float, instead of using
// KgToLb.
constexpr double kPieLbPerKg = 2.202643171806167;

// Gives the no-value when either side is missing or the whole is zero or negative. Otherwise the
// quotient is rounded through float: 40/80 gives 0.5.
double Ratio(double part, double whole) {
    if (!HasValue(part) || !HasValue(whole) || whole <= 0) return kNoValueD;
    return static_cast<float>(part / whole);
}

}  // namespace

std::string SingleTestCharts::ChartTitle(const std::string& text) const {
    std::string who;
    // With a person the title reads "Last First - text  date". Without one it is only the text and
    // the date.
    if (test_.Person) who = test_.Person->LastName + " " + test_.Person->FirstName + " - ";
    return who + text + "  " + platform::DateTimeText(test_.Created);
}

// Band k is a bar at level 10 k; the test's value is a vertical line across all.
ChartData SingleTestCharts::BandChart(const std::string& title, const std::string& bottomTitle, double value,
                                      const std::vector<Band>& bands) const {
    ChartData c;
    c.Kind = ChartKind::Bands;
    c.Title = ChartTitle(title);
    c.BottomAxisTitle = bottomTitle;
    for (size_t k = 0; k < bands.size(); ++k)
        c.Bands.push_back({bands[k].Label, bands[k].Start, bands[k].End, 10.0 * k, bands[k].Colour});
    // The line runs from 5 below the lowest band to 5 above the highest: with seven bands it spans
    // -5 to 65. A missing value leaves TestLine unset.
    if (HasValue(value)) c.TestLine = {{value, -5}, {value, 10.0 * (bands.size() - 1) + 5}};
    return c;
}

ChartData SingleTestCharts::ShowImpedance() const {
    // Gives the no-value unless HasImpedance holds, so the chart then has no line.
    const double value = HasImpedance(test_) ? test_.Impedance : kNoValueD;
    return BandChart(LoadStr(7153), TitleWithUnit(LoadStr(7153), LoadStr(7150)), value,
                     {{LoadStr(7139), 150, 200, kLightBlue},
                      {LoadStr(7140), 200, 275, kLightCyan},
                      {LoadStr(7141), 275, 325, kLightGreen},
                      {LoadStr(7142), 325, 600, kBandGreen},
                      {LoadStr(7143), 600, 675, kYellow},
                      {LoadStr(7144), 675, 800, kOrange},
                      {LoadStr(7145), 800, 900, kBandRed}});
}

ChartData SingleTestCharts::ShowBmr() const {
    const double value = HasValue(test_.BMR) ? BmrKcal(test_.BMR) : kNoValueD;
    return BandChart(LoadStr(7138), TitleWithUnit(LoadStr(7138), LoadStr(7025)), value,
                     {{LoadStr(7139), 100, 500, kBandRed},
                      {LoadStr(7140), 500, 750, kOrange},
                      {LoadStr(7141), 750, 1008, kYellow},
                      {LoadStr(7142), 1008, 2016, kBandGreen},
                      {LoadStr(7143), 2016, 2750, kLightGreen},
                      {LoadStr(7144), 2750, 3500, kLightCyan},
                      {LoadStr(7145), 3500, 5000, kLightBlue}});
}

ChartData SingleTestCharts::ShowVisceral() const {
    const double value = HasValue(test_.VisceralScore) ? test_.VisceralScore : kNoValueD;
    return BandChart(LoadStr(7018), LoadStr(7018), value,
                     {{LoadStr(7147), 1, 12.5, kBandGreen}, {LoadStr(7149), 12.5, 59, kBandRed}});
}

ChartData SingleTestCharts::ShowMuscleMass() const {
    const double share = Ratio(test_.MuscleMass, test_.Weight);
    // 36 kg of muscle in 60 kg gives 0.6, drawn at 60 in the 50 to 90 band. A missing share passes
    // through as the no-value without being scaled.
    return BandChart(LoadStr(7177), TitleWithUnit(LoadStr(7177), "%"), HasValue(share) ? share * 100 : share,
                     {{LoadStr(7146), 44, 50, kLightBlue},
                      {LoadStr(7147), 50, 90, kBandGreen},
                      {LoadStr(7148), 90, 96, kOrange}});
}

ChartData SingleTestCharts::ShowFatPercent() const {
    int a = 0, b = 0, c = 0, d = 0;
    // The four limits depend on sex and age. The last band always ends at 50.
    FatPercentLimits(SexOfPerson(test_), test_.AgeInTest, a, b, c, d);
    // FatPercent is passed as stored. BandChart leaves out the line when it is missing.
    return BandChart(LoadStr(7124), TitleWithUnit(LoadStr(7004), "%"), test_.FatPercent,
                     {{LoadStr(7125), double(a), double(b), kLightBlue},
                      {LoadStr(7126), double(b), double(c), kBandGreen},
                      {LoadStr(7127), double(c), double(d), kYellow},
                      {LoadStr(7128), double(d), 50, kBandRed}});
}

ChartData SingleTestCharts::ShowHydration() const {
    int low = 0, high = 0;
    HydrationNormalRange(SexOfPerson(test_), low, high);
    const float value = HydrationPercent(static_cast<float>(test_.TBW), static_cast<float>(test_.Weight));
    // The outer bands reach ten points beyond the normal range: low 50 and high 65 give 40-50,
    // 50-65 and 65-75.
    return BandChart(LoadStr(7012), TitleWithUnit(LoadStr(7012), "%"), HasValue(value) ? value : kNoValueD,
                     {{LoadStr(7140), double(low - 10), double(low), kBandRed},
                      {LoadStr(7142), double(low), double(high), kBandGreen},
                      {LoadStr(7144), double(high), double(high + 10), kLightBlue}});
}

// The normal band runs five years either side of the age, within 12 to 50;
// for ages beyond that it is drawn as computed, backwards.
ChartData SingleTestCharts::ShowMetabolicAge() const {
    const std::string word = " " + LoadStr(7021);
    const int age = test_.AgeInTest;
    // At age 30 the normal band runs from 25 to 35.
    const int low = std::max(age - 5, 12);
    const int high = std::min(age + 5, 50);
    const double value = HasValue(test_.MetabolicAge) ? test_.MetabolicAge : kNoValueD;
    return BandChart(LoadStr(7021), LoadStr(7021), value,
                     {{LoadStr(7140) + word, 12, double(low), kLightBlue},
                      {LoadStr(7142) + word, double(low), double(high), kBandGreen},
                      {LoadStr(7144) + word, double(high), 50, kBandRed}});
}

ChartData SingleTestCharts::ShowWaistHipRatio() const {
    float l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0;
    // Five limits chosen by the test's gender bound four consecutive bands.
    WaistHipRatioLimits(test_.Gender, l1, l2, l3, l4, l5);
    // A missing or non-positive hip circumference gives no test line.
    return BandChart(LoadStr(7016), LoadStr(7016), Ratio(test_.WaistCircum, test_.HipCircum),
                     {{LoadStr(7146), l1, l2, kLightBlue},
                      {LoadStr(7147), l2, l3, kBandGreen},
                      {LoadStr(7148), l3, l4, kOrange},
                      {LoadStr(7144), l4, l5, kBandRed}});
}

PieSlice SingleTestCharts::Slice(int textId, double kg, Rgb colour) const {
    // Only present values are converted, so a missing mass stays the no-value and Pie drops it.
    // Under the imperial flag 40 kg becomes about 88.1 lb.
    const double value = !HasValue(kg) || metric_ ? kg : static_cast<float>(kg * kPieLbPerKg);
    return {TitleWithUnit(LoadStr(textId), MassUnit(metric_)), value, colour};
}

// A slice whose mass is missing or not positive is left out.
ChartData SingleTestCharts::Pie(const std::string& title, const PieSlice& first, const PieSlice& second) const {
    ChartData c;
    c.Kind = ChartKind::Pie;
    c.Title = ChartTitle(title);
    for (const PieSlice& s : {first, second})
        if (HasValue(s.Value) && s.Value > 0) c.Slices.push_back(s);
    return c;
}

ChartData SingleTestCharts::ShowBodyWater() const {
    const bool both = HasValue(test_.TBW) && HasValue(test_.Weight);
    return Pie(LoadStr(7151), Slice(7129, test_.TBW, kBlue),
               Slice(7130, both ? test_.Weight - test_.TBW : kNoValueD, kGreen));
}

ChartData SingleTestCharts::ShowFatMass() const {
    return Pie(LoadStr(7109) + " / " + LoadStr(7110), Slice(7109, test_.FatMass, kRed),
               Slice(7110, test_.FFM, kGreen));
}

ChartData SingleTestCharts::ShowEcwIcw() const {
    const std::string title = LoadStr(7193) + " / " + LoadStr(7194);
    // The slice colours change with the unit flag.
    ChartData c = Pie(title, Slice(7193, test_.ECW, metric_ ? kLightCyan : kRed),
                      Slice(7194, test_.ICW, metric_ ? kLightBlue : kGreen));
    c.BottomAxisTitle = title;
    return c;
}

// Height against weight with the BMI classes as stacked areas from 120 to
// 214 cm; the chart stays in centimetres and kilograms under either unit flag.
ChartData SingleTestCharts::ShowBmi() const {
    ChartData c;
    c.Kind = ChartKind::Bmi;
    c.Title = ChartTitle(LoadStr(7005));
    c.BottomAxisTitle = TitleWithUnit(LoadStr(7008), LoadStr(7028));
    c.LeftAxisTitle = TitleWithUnit(LoadStr(7007), LoadStr(7027));
    const std::pair<int, Rgb> classes[] = {{7132, kLightBlue}, {7133, kBandGreen}, {7134, kYellowGreen},
                                           {7135, kYellow},    {7136, kOrange},    {7137, kBandRed}};
    for (const auto& [id, colour] : classes) c.Areas.push_back({LoadStr(id), colour, {}});
    // Upper BMI limits of the first five classes. Each area holds the weight between one limit and
    // the next.
    const float factors[] = {18.4f, 24.9f, 29.9f, 34.9f, 39.9f};
    for (int h = 120; h <= 214; ++h) {
        const double s = (h * 0.01) * (h * 0.01);
        double below = 0;
        for (int i = 0; i < 5; ++i) {
            const double top = factors[i] * s;
            // At 170 cm, s=2.89: the first area is 18.4*2.89≈53.2 and the second is
            // 71.96-53.18≈18.8 kg.
            c.Areas[i].Points.push_back({double(h), top - below});
            below = top;
        }
        // The top class fills the rest up to 200 kg, never dropping below 0. At 170 cm this is
        // 200-115.3≈84.7.
        c.Areas[5].Points.push_back({double(h), std::max(200 - below, 0.0)});
    }
    for (int x = 120; x <= 210; x += 10) c.GridLines.push_back({{double(x), 200}, {double(x), 0}});
    for (int y = 0; y <= 190; y += 10) c.GridLines.push_back({{120, double(y)}, {210, double(y)}});
    c.TestPointTitle = LoadStr(7080);
    const double w = test_.Weight, h = test_.Height;
    const bool plotted = HasValue(w) && HasValue(h);
    if (plotted) c.TestPoint = ChartPoint{h, w};
    // The default ranges are 30 to 120 kg and 130 to 210 cm. A plotted test beyond them widens the
    // range to 10 past the value, so 130 kg gives 30 to 140.
    c.LeftRange = AxisRange{plotted && w <= 30 ? w - 10 : 30, plotted && w >= 120 ? w + 10 : 120};
    c.BottomRange = AxisRange{plotted && h <= 130 ? h - 10 : 130, plotted && h >= 210 ? h + 10 : 210};
    return c;
}

ChartData SingleTestCharts::ShowSegmental(int item) const {
    struct Member {
        int titleId;
        std::string axisTitle, suffix;
    };
    const std::string mass = " " + MassUnit(metric_);
    // Any item other than the first four, including kSegImpedance, falls through to the impedance
    // entry.
    const Member m = item == kSegFatPercent   ? Member{7116, LoadStr(7115) + " (%)", " %"}
                     : item == kSegFatMass     ? Member{7109, mass, mass}
                     : item == kSegFatFreeMass ? Member{7110, mass, mass}
                     : item == kSegMuscleMass  ? Member{7122, mass, mass}
                                               : Member{7153, LoadStr(7123), " " + LoadStr(7123)};
    auto valueOf = [&](const SegmentPtr& seg) -> double {
        // A segment the test lacks counts as missing.
        if (!seg) return kNoValueD;
        // Segment masses are converted only under the imperial flag. Fat percent and impedance are
        // never converted.
        auto massOf = [&](float kg) -> double { return metric_ ? kg : KgToLb(kg); };
        float v = kNoValueF;
        switch (item) {
        case kSegFatPercent: return HasValue(seg->FatPercent) ? seg->FatPercent : kNoValueD;
        case kSegFatMass: v = seg->FatMass; break;
        case kSegFatFreeMass: v = seg->FFM; break;
        case kSegMuscleMass: v = seg->MuscleMass; break;
        default: return HasValue(seg->Impedance) ? seg->Impedance : kNoValueD;
        }
        return HasValue(v) ? massOf(v) : kNoValueD;
    };
    ChartData c;
    c.Kind = ChartKind::Segmental;
    c.Title = ChartTitle(LoadStr(m.titleId));
    c.LeftAxisTitle = m.axisTitle;
    c.BarSeriesTitle = "Segmentale Abfolge";
    const std::pair<int, const SegmentPtr*> segments[] = {{7117, &test_.RightLegSegment},
                                                          {7118, &test_.LeftLegSegment},
                                                          {7119, &test_.RightArmSegment},
                                                          {7120, &test_.LeftArmSegment},
                                                          {7121, &test_.TrunkSegment}};
    std::string* labels[] = {&c.Labels.RightLeg, &c.Labels.LeftLeg, &c.Labels.RightArm, &c.Labels.LeftArm,
                             &c.Labels.Trunk};
    for (int i = 0; i < 5; ++i) {
        const double v = valueOf(*segments[i].second);
        *labels[i] = HasValue(v) ? OneDecimal(v) + m.suffix : kNoValueText;
        // Bars keep the segment's fixed position, i+1, so a missing segment leaves a gap instead
        // of shifting the others. Its label still gets the no-value text.
        if (HasValue(v)) c.Bars.push_back({i + 1, LoadStr(segments[i].first), v, kLightGreen});
    }
    return c;
}

ChartData SingleTestCharts::ForPage(int page, int segmentalItem) const {
    switch (page) {
    case kImpedancePage: return ShowImpedance();
    case kFatPercentPage: return ShowFatPercent();
    case kFatMassPage: return ShowFatMass();
    case kBodyWaterPage: return ShowBodyWater();
    case kBmiPage: return ShowBmi();
    case kBmrPage: return ShowBmr();
    case kHydrationPage: return ShowHydration();
    case kVisceralPage: return ShowVisceral();
    case kMetabolicAgePage: return ShowMetabolicAge();
    case kWaistHipRatioPage: return ShowWaistHipRatio();
    case kEcwIcwPage: return ShowEcwIcw();
    case kMuscleMassPage: return ShowMuscleMass();
    case kSegmentalPage: return ShowSegmental(segmentalItem);
    // Any page number not handled above gets a default ChartData.
    default: return {};
    }
}
