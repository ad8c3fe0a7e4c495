#pragma once
// What the group history view shows of the period statistics: the header,
// the table with one row per period that has tests (oldest first) and the
// chart of one mean per period. The group report and export read the same.
#include "analysis/ChartData.h"
#include "analysis/PeriodStatistics.h"
#include "analysis/PointChart.h"
#include "analysis/TextGrid.h"

#include <optional>
#include <string>
#include <vector>

class CKyrGroup;

// The tabs of the view, in order: "Gewicht", "Fett %", "Fettmasse",
// "Fettfreie Masse".
enum GroupHistoryPage { kGroupWeightPage = 0, kGroupFatPercentPage, kGroupFatMassPage, kGroupFatFreeMassPage };
inline constexpr int kGroupHistoryPageCount = 4;
std::string GroupHistoryPageCaption(int page);

struct GroupHistoryHeader {
    std::string GroupName, PersonCount, TestCount, OldestDate, LatestDate;
};
// `tests` ascending by creation time, at least one.
GroupHistoryHeader MakeGroupHistoryHeader(const CKyrGroup& group,
                                          const std::vector<CKyrCompleteVavovuTest*>& tests);

// "Woche / Jahr", "Monat / Jahr" or "Jahr": the bottom axis and the first
// column's title.
std::string PeriodTitle(int kind);

// 16 columns: period, count, then each of the seven means followed by its
// change from the row above; columns 10 to 15 (the three muscle scores) have
// no title and are not shown, but the export reads them. Periods without tests
// have no row, and a mean that no test of the period has leaves its two cells
// empty, so a change spans the periods above without the mean; the first
// mean of each quantity has the change +0.0.
inline constexpr int kGroupGridColumns = 16;
inline constexpr int kGroupGridShownColumns = 10;
TextGrid FillGroupGrid(const PeriodStatistics& stats, int kind, platform::TDateTime today);
// The colour of a change cell: orange-red for an increase or no change,
// light green for a decrease; none for the other cells.
std::optional<Rgb> ChangeCellColour(int column, const std::string& text);

// The chart of the page's mean, one point per period with tests, oldest first,
// with automatic axes.
PointChart GroupHistoryChart(const PeriodStatistics& stats, int page, int kind, platform::TDateTime today,
                             const std::string& groupName, bool metric);
// Fixes both axes to the points' span and a tenth of it on either side.
void FitAxesToPoints(PointChart& chart);
