/*
 * Builds the history view's chart data from a list of tests. HistoryRawValue reads one quantity
 * per test in its stored unit, and Display converts it to the unit the page shows. ShowHistory
 * turns these values into one point per test that holds the quantity, plus their average.
 * ShowSegmental builds five series, one per body segment in kHistorySegments order.
 * HistorySegmentValue and HistoryRawValue are also used by the grid, so grid text and chart points
 * come from the same values.
 */
#include "analysis/HistoryCharts.h"

#include "analysis/HistoryPages.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/ViewText.h"
#include "model/Conversions.h"
#include "model/ReferenceLimits.h"
#include "platform/NumberText.h"
#include "platform/StringTable.h"

#include <cmath>

using platform::LoadStr;

namespace {

// Mass pages are multiplied by this factor only when the view is not metric; see Display.
constexpr double kLbPerKg = 2.2026431718061673;
// Heights are stored in cm, so 180 cm becomes 180 × 0.0328 ≈ 5.91 on the imperial axis, which is
// fixed at 4 to 8.
constexpr double kFeetPerCm = 0.0328083989501312;

// Keeps an int field's no-value mark as the double no-value mark instead of turning it into a
// number.
double Value(int v) { return HasValue(v) ? double(v) : kNoValueD; }

// A missing part, a missing whole, or a whole of zero or less gives no value rather than a
// division. For example, waist 80 and hip 100 give 0.8.
double Ratio(double part, double whole) {
    if (!HasValue(part) || !HasValue(whole) || whole <= 0) return kNoValueD;
    return part / whole;
}

// The pages whose stored values are kilograms; muscle mass is included, so it converts to pounds
// like weight does.
bool IsMassPage(int page) {
    return page == kHistWeightPage || page == kHistFatMassPage || page == kHistFfmPage ||
           page == kHistBodyWaterPage || page == kHistMuscleMassPage;
}

// The value as the grid shows it with one decimal, read back.
double CutToOneDecimal(double v) {
    // If the text cannot be parsed back, the unrounded value is kept, so a point is never lost.
    return platform::NumberFromText(platform::FixedNumberText(v, 1)).value_or(v);
}

// Decimals of a page's values as its grid rounds them: whole kcal and ohms,
// the waist-hip ratio to hundredths, the rest to tenths.
int PageDecimals(int page) {
    if (page == kHistBmrPage || page == kHistImpedancePage) return 0;
    return page == kHistWaistHipRatioPage ? 2 : 1;
}

// Title and axis caption of a page's chart; `who` is the person's name.
struct Captions {
    std::string Title, Axis;
};

// Most titles are "<who> - <text><past>" through titled. The fat-percent and hydration pages build
// their own titles so that "%" stands before the past suffix. The body-water page takes its title
// and its axis from different strings.
Captions CaptionsOf(int page, const std::string& who, bool metric) {
    const std::string past = " " + LoadStr(7156);
    auto titled = [&](const std::string& text) { return who + " - " + text + past; };
    auto plain = [&](int id, const std::string& axis, const std::string& unit) {
        return Captions{titled(LoadStr(id)), TitleWithUnit(axis, unit)};
    };
    const std::string mass = MassUnit(metric);
    switch (page) {
    case kHistHeightPage: return plain(7008, LoadStr(7008), LoadStr(metric ? 7028 : 7030));
    case kHistWeightPage: return plain(7007, LoadStr(7007), mass);
    case kHistImpedancePage: return plain(7153, LoadStr(7153), LoadStr(7150));
    case kHistFatPercentPage: return {who + " - " + LoadStr(7004) + "% " + LoadStr(7156), LoadStr(7004) + " (%)"};
    case kHistFatMassPage: return plain(7109, LoadStr(7109), mass);
    case kHistFfmPage: return plain(7110, LoadStr(7110), mass);
    case kHistBodyWaterPage: return plain(7151, LoadStr(7129), mass);
    case kHistBmiPage: return plain(7131, LoadStr(7131), LoadStr(7024));
    case kHistBmrPage: return plain(7138, LoadStr(7138), LoadStr(7025));
    case kHistHydrationPage: return {who + " - " + LoadStr(7012) + " % " + LoadStr(7156), LoadStr(7012) + " %"};
    case kHistVisceralPage: return {titled(LoadStr(7018)), LoadStr(7018)};
    case kHistMetabolicAgePage: return {titled(LoadStr(7021)), LoadStr(7021)};
    case kHistWaistHipRatioPage: return {titled(LoadStr(7016)), LoadStr(7016)};
    case kHistEcwIcwPage: {
        const std::string text = LoadStr(7193) + " / " + LoadStr(7194);
        return {titled(text), text};
    }
    case kHistMuscleMassPage: return plain(7177, LoadStr(7177), mass);
    case kHistEcwTbwPage: return {who + " - ECW / TBW", "ECW / TBW"};
    default: {
        // The scores of the segmental analysers, named as their tabs.
        std::string text = HistoryPageCaption(page);
        // Some tab captions begin with a space, such as the arms-balance caption; that space is
        // dropped here so the title has no double space.
        if (!text.empty() && text.front() == ' ') text.erase(0, 1);
        return {titled(text), text};
    }
    }
}

}  // namespace

// Pointers to the test's segment members, so charts and grid read all five segments in one loop.
// This order also fixes the segment colours in ShowSegmental and the row order in the grid.
const SegmentOfPage kHistorySegments[5] = {{&CKyrCompleteVavovuTest::RightLegSegment, 7117},
                                           {&CKyrCompleteVavovuTest::LeftLegSegment, 7118},
                                           {&CKyrCompleteVavovuTest::RightArmSegment, 7119},
                                           {&CKyrCompleteVavovuTest::LeftArmSegment, 7120},
                                           {&CKyrCompleteVavovuTest::TrunkSegment, 7121}};

double HistoryRawValue(const CKyrCompleteVavovuTest& t, int page) {
    switch (page) {
    case kHistHeightPage: return t.Height;
    case kHistWeightPage: return t.Weight;
    // An impedance that does not pass ImpedanceMeasured counts as absent, so that test gives no
    // point and no grid row.
    case kHistImpedancePage: return ImpedanceMeasured(t.Impedance) ? t.Impedance : kNoValueD;
    case kHistFatPercentPage: return t.FatPercent;
    case kHistFatMassPage: return t.FatMass;
    case kHistFfmPage: return t.FFM;
    case kHistBodyWaterPage: return t.TBW;
    case kHistBmiPage: return t.BMI;
    case kHistBmrPage: return t.BMR;
    case kHistHydrationPage: {
        const float v = HydrationPercent(static_cast<float>(t.TBW), static_cast<float>(t.Weight));
        return HasValue(v) ? v : kNoValueD;
    }
    case kHistVisceralPage: return Value(t.VisceralScore);
    case kHistMetabolicAgePage: return Value(t.MetabolicAge);
    case kHistWaistHipRatioPage: return Ratio(t.WaistCircum, t.HipCircum);
    case kHistEcwIcwPage: return Ratio(t.ECW, t.ICW);
    case kHistMuscleMassPage: return t.MuscleMass;
    case kHistLegMuscleScorePage: return Value(t.LegMuscleScore);
    case kHistArmsBalancePage: return Value(t.MuscleMassBalanceA);
    case kHistLegsBalancePage: return Value(t.MuscleMassBalanceL);
    case kHistEcwTbwPage: {
        // Given as a percentage. For example, ECW 15 and TBW 40 give 0.375, returned as 37.5.
        const double r = Ratio(static_cast<float>(t.ECW), static_cast<float>(t.TBW));
        return HasValue(r) ? r * 100 : r;
    }
    // The segmental page and any unknown page have no single value, so every test counts as
    // lacking it.
    default: return kNoValueD;
    }
}

// Relies on the enum order: height through body water are pages 0 to 6, plus hydration. Every
// other page drops the tests that lack its value.
bool ListsAllTests(int page) { return page <= kHistBodyWaterPage || page == kHistHydrationPage; }

// A null segment, a missing value, or an unknown item all give the no-value text and no point, so
// the chart skips that segment.
SegmentEntry HistorySegmentValue(const SegmentPtr& s, int item, bool metric) {
    if (!s) return {kNoValueText, {}};
    switch (item) {
    case kSegFatPercent:
        if (!HasValue(s->FatPercent)) break;
        return {OneDecimal(s->FatPercent) + "%", CutToOneDecimal(s->FatPercent)};
    case kSegFatMass:
    case kSegFatFreeMass:
    case kSegMuscleMass: {
        const float kg = item == kSegFatMass ? s->FatMass : item == kSegFatFreeMass ? s->FFM : s->MuscleMass;
        if (!HasValue(kg)) break;
        // The value is rounded to one decimal before the pound conversion, so the imperial text
        // and point come from the value the metric grid shows.
        const double cut = CutToOneDecimal(kg);
        const double shown = metric ? cut : KgToLb(static_cast<float>(cut));
        return {OneDecimal(shown) + " " + MassUnit(metric), shown};
    }
    case kSegImpedance:
        if (!HasValue(s->Impedance)) break;
        return {IntegerText(s->Impedance) + " " + LoadStr(7123), double(s->Impedance)};
    }
    return {kNoValueText, {}};
}

double HistoryCharts::Display(int page, double raw) const {
    // BMR is converted with BmrKcal in both unit systems, since it is stored in kJ. After that,
    // metric values and every ratio or percentage pass through unchanged.
    if (page == kHistBmrPage) return BmrKcal(raw);
    if (metric_) return raw;
    if (page == kHistHeightPage) return raw * kFeetPerCm;
    if (IsMassPage(page)) return raw * kLbPerKg;
    return raw;
}

// Tests without the quantity give no point and do not count in the average,
// so a chart without points has no average either.
HistoryChart HistoryCharts::ShowHistory(int page) const {
    // Points sit at consecutive X positions, while their labels keep the test numbers. For
    // example, if test 2 lacks the value, tests 1 and 3 stand at X 0 and 1 with labels "1" and
    // "3".
    HistoryChart c;
    const Captions captions = CaptionsOf(page, HistoryPersonName(person_), metric_);
    c.Title = captions.Title;
    c.LeftAxisTitle = captions.Axis;
    c.BottomAxisTitle = LoadStr(7080);
    c.LeftDecimals = PageDecimals(page);
    float sum = 0;
    for (size_t k = 0; k < tests_.size(); ++k) {
        const double raw = HistoryRawValue(*tests_[k], page);
        if (!HasValue(raw)) continue;
        c.Points.push_back({double(c.Points.size()), Display(page, raw), std::to_string(k + 1), int(k)});
        // The sum is taken in the stored unit and converted once, after it is divided by the
        // number of points.
        sum += static_cast<float>(raw);
    }
    if (!c.Points.empty()) {
        c.Average = Display(page, sum / static_cast<float>(c.Points.size()));
        // The average text uses the same decimals as the page's grid: 0 for BMR and impedance, 2
        // for the waist-hip ratio, 1 otherwise.
        c.AverageText = c.LeftDecimals == 0   ? IntegerText(int(std::lround(*c.Average)))
                        : c.LeftDecimals == 2 ? TwoDecimals(*c.Average)
                                              : OneDecimal(*c.Average);
    }
    if (page == kHistHeightPage && !metric_) {
        c.LeftRange = AxisRange{4, 8};
        c.MinorTicks = 11;  // one per inch
    }
    return c;
}

HistoryChart HistoryCharts::ShowSegmental(int item) const {
    HistoryChart c;
    c.BottomAxisTitle = LoadStr(7080);
    switch (item) {
    case kSegFatPercent: c.LeftAxisTitle = LoadStr(7157) + " (%)"; break;
    case kSegFatMass:
    case kSegFatFreeMass:
    // The axis caption is only the mass unit, so it follows the metric setting.
    case kSegMuscleMass: c.LeftAxisTitle = MassUnit(metric_); break;
    case kSegImpedance:
        c.LeftAxisTitle = LoadStr(7123);
        c.LeftDecimals = 0;
        break;
    }
    using namespace colours;
    const Rgb grey{128, 128, 128}, yellow{255, 255, 0}, white{255, 255, 255};
    // Each pair gives a series colour and its point fill, in kHistorySegments order.
    const std::pair<Rgb, Rgb> looks[5] = {
        {kRed, kRed}, {kGreen, kBlue}, {yellow, yellow}, {white, {0, 255, 0}}, {grey, {255, 0, 255}}};
    for (int i = 0; i < 5; ++i) c.Segments.push_back({LoadStr(kHistorySegments[i].NameId), looks[i].first,
                                                      looks[i].second, {}});
    for (size_t k = 0; k < tests_.size(); ++k) {
        const CKyrCompleteVavovuTest& t = *tests_[k];
        // A missing trunk segment marks a test without segmental data; the whole test is skipped,
        // as it is in the grid and page visibility.
        if (!t.TrunkSegment) continue;
        for (int i = 0; i < 5; ++i) {
            const SegmentEntry e = HistorySegmentValue(t.*kHistorySegments[i].Field, item, metric_);
            // X is the test number k + 1, not the point's index, so a test without segments leaves
            // a gap. Segments without a value add no point.
            if (e.Point) c.Segments[i].Points.push_back({double(k + 1), *e.Point, std::string(), int(k)});
        }
    }
    return c;
}

HistoryChart HistoryCharts::ForPage(int page, int segmentalItem) const {
    // Only the segmental page uses segmentalItem; every other page ignores it.
    return page == kHistSegmentalPage ? ShowSegmental(segmentalItem) : ShowHistory(page);
}
