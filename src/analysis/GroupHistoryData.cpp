/*
 * Turns per-period group statistics into the text and chart data of the group history view.
 * Member-pointer tables choose which mean vector each table column pair and each chart page reads.
 * Both the table and the chart walk the period indexes from the highest down to zero and skip
 * periods without tests, so their rows and points come out in the same order. Change cells are
 * signed text, and ChangeCellColour picks their colour from that sign alone.
 */
#include "analysis/GroupHistoryData.h"

#include "analysis/ViewText.h"
#include "model/CKyrGroup.h"
#include "model/CKyrVavovuTest.h"
#include "model/NoValue.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdio>

using platform::LoadStr;

namespace {

// One mean of the table and the chart.
struct Quantity {
    // Selects which mean vector of PeriodStatistics this page reads.
    std::vector<double> PeriodStatistics::*List;
    int Word;             // string id
    const char* Separator;  // between the word and "Vergangenheitsdaten" in the title
    bool Mass;            // kg or lb; else percent
};

// The chart pages' quantities, in page order.
constexpr Quantity kPageQuantities[kGroupHistoryPageCount] = {
    {&PeriodStatistics::MeanWeights, 7007, " ", true},
    {&PeriodStatistics::MeanFatPercents, 7004, "% ", false},
    {&PeriodStatistics::MeanFatMasses, 7109, " ", true},
    {&PeriodStatistics::MeanFatFreeMasses, 7110, " ", true},
};

// The seven means of the table, in column order.
constexpr std::vector<double> PeriodStatistics::*kGridMeans[] = {
    &PeriodStatistics::MeanWeights,         &PeriodStatistics::MeanFatPercents,
    &PeriodStatistics::MeanFatMasses,       &PeriodStatistics::MeanFatFreeMasses,
    &PeriodStatistics::MeanLegMuscleScores, &PeriodStatistics::MeanMuscleMassBalancesA,
    &PeriodStatistics::MeanMuscleMassBalancesL,
};

// "%+" always prints a sign, so no change reads "+0.0" and 2.5 reads "+2.5"; ChangeCellColour
// depends on that sign.
std::string ChangeText(float change) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.1f", static_cast<double>(change));
    return buf;
}

std::vector<std::string> HeaderRow(int kind) {
    const std::string mean = LoadStr(7187) + " ";
    const std::string change = LoadStr(7188);
    std::vector<std::string> row{PeriodTitle(kind),     LoadStr(7170), mean + LoadStr(7007),
                                 change,                mean + LoadStr(7004) + " %", change,
                                 mean + LoadStr(7109),  change,        mean + LoadStr(7110),
                                 change};
    // Only ten captions are written; resizing to kGroupGridColumns pads the muscle-score columns
    // with empty titles.
    row.resize(kGroupGridColumns);
    return row;
}

}  // namespace

std::string GroupHistoryPageCaption(int page) {
    static const char* const captions[] = {"Gewicht", "Fett %", "Fettmasse", "Fettfreie Masse"};
    // A page outside the four tabs gets an empty caption.
    return page >= 0 && page < kGroupHistoryPageCount ? captions[page] : "";
}

GroupHistoryHeader MakeGroupHistoryHeader(const CKyrGroup& group,
                                          const std::vector<CKyrCompleteVavovuTest*>& tests) {
    GroupHistoryHeader h;
    h.GroupName = group.Name;
    h.PersonCount = std::to_string(group.Persons.size());
    h.TestCount = std::to_string(tests.size());
    // Dates come from the first and last tests, so the list must be ascending by creation time; an
    // empty list leaves both dates empty.
    if (!tests.empty()) {
        h.OldestDate = platform::DateTimeText(tests.front()->Created);
        h.LatestDate = platform::DateTimeText(tests.back()->Created);
    }
    return h;
}

std::string PeriodTitle(int kind) {
    switch (kind) {
    case kMonths: return LoadStr(7185) + " / " + LoadStr(7186);
    case kYears: return LoadStr(7186);
    // Any kind other than months or years falls to the week form.
    default: return LoadStr(7184) + " / " + LoadStr(7186);
    }
}

// A mean that no test of its period has leaves both its cells empty; a
// change is taken from the last period above that has the mean.
TextGrid FillGroupGrid(const PeriodStatistics& stats, int kind, platform::TDateTime today) {
    TextGrid grid{HeaderRow(kind)};
    // Per quantity, the last mean written to the table; it is left empty until a mean is written,
    // which gives that first mean the change +0.0.
    std::optional<double> previous[std::size(kGridMeans)];
    // The "i-- > 0" form counts down without wrapping and yields no rows when Size() is 0.
    for (size_t i = stats.Size(); i-- > 0;) {
        if (stats.TestCounts[i] == 0) continue;
        std::vector<std::string> row{PeriodLabel(int(i), kind, today), std::to_string(stats.TestCounts[i])};
        for (size_t q = 0; q < std::size(kGridMeans); ++q) {
            const double mean = (stats.*kGridMeans[q])[i];
            // Two empty cells keep later columns aligned, and previous is left alone. For example,
            // weights 80, missing, 78 give changes +0.0, blank, -2.0.
            if (!HasValue(mean)) {
                row.insert(row.end(), 2, std::string());
                continue;
            }
            row.push_back(OneDecimal(mean));
            row.push_back(ChangeText(previous[q] ? static_cast<float>(mean - *previous[q]) : 0.0f));
            previous[q] = mean;
        }
        grid.push_back(std::move(row));
    }
    return grid;
}

std::optional<Rgb> ChangeCellColour(int column, const std::string& text) {
    // Change cells are the odd columns from 3 on (3, 5, …); column 1, the count, is excluded by
    // the lower bound.
    if (column < 3 || column % 2 == 0 || text.empty()) return std::nullopt;
    if (text.find('+') != std::string::npos) return Rgb{255, 94, 67};
    if (text.find('-') != std::string::npos) return Rgb{192, 220, 192};
    return std::nullopt;
}

PointChart GroupHistoryChart(const PeriodStatistics& stats, int page, int kind, platform::TDateTime today,
                             const std::string& groupName, bool metric) {
    // An out-of-range page is clamped to the first or last quantity instead of indexing past the
    // table.
    const Quantity& q = kPageQuantities[std::clamp(page, 0, kGroupHistoryPageCount - 1)];
    PointChart chart;
    chart.Title = groupName + " - " + LoadStr(q.Word) + q.Separator + LoadStr(7156);
    chart.BottomAxisTitle = PeriodTitle(kind);
    chart.LeftAxisTitle = TitleWithUnit(LoadStr(q.Word), q.Mass ? MassUnit(metric) : "%");
    chart.VerticalLabels = true;
    PointSeries tests;
    tests.Line = true;
    tests.Colour = colours::kBlue;
    const std::vector<double>& means = stats.*q.List;
    // A period whose tests lack the quantity has no mean: no point either.
    for (size_t i = stats.Size(); i-- > 0;) {
        if (stats.TestCounts[i] == 0 || !HasValue(means[i])) continue;
        // X is the running point count, not the period index, so skipped periods leave no gap on
        // the axis.
        tests.Points.push_back(
            {double(tests.Points.size()), means[i], PeriodLabel(int(i), kind, today), colours::kBlue});
    }
    chart.Series.push_back(std::move(tests));
    return chart;
}

// The first point seeds all four bounds through `any`; an empty chart keeps its ranges.
void FitAxesToPoints(PointChart& chart) {
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const PointSeries& s : chart.Series)
        for (const LabelledPoint& p : s.Points) {
            minX = any ? std::min(minX, p.X) : p.X;
            maxX = any ? std::max(maxX, p.X) : p.X;
            minY = any ? std::min(minY, p.Y) : p.Y;
            maxY = any ? std::max(maxY, p.Y) : p.Y;
            any = true;
        }
    if (!any) return;
    // A single point gets room around it.
    const double padX = maxX > minX ? (maxX - minX) * 0.1 : 1;
    const double padY = maxY > minY ? (maxY - minY) * 0.1 : 1;
    chart.LeftRange = AxisRange{minY - padY, maxY + padY};
    chart.BottomRange = AxisRange{minX - padX, maxX + padX};
}
