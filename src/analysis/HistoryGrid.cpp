/*
 * Fills the text grid shown beside the history chart and maps selections in it back to tests.
 * FillHistoryGrid writes a header row, then rows whose Test field holds each test's list position.
 * The segmental page instead gets a number row and five segment rows per test. FilledRows,
 * RowsOfTests, TestsOfRows and TestsLeftAfterRemoval all work through that Test field. A selection
 * therefore names the same tests whichever page made it.
 */
#include "analysis/HistoryGrid.h"

#include "analysis/HistoryCharts.h"
#include "analysis/HistoryPages.h"
#include "analysis/ViewText.h"
#include "model/Conversions.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"

#include <algorithm>

using platform::LoadStr;

namespace {

constexpr double kLbPerKg = 2.2026431718061673;

// Weight, fat mass, FFM and body water go through KgToLb; the muscle-mass page in ValueText
// multiplies by kLbPerKg instead.
std::string Mass(double kg, bool metric) {
    return OneDecimal(metric ? kg : KgToLb(static_cast<float>(kg))) + " " + MassUnit(metric);
}

std::string HeightText(double cm, bool metric) {
    // The height is truncated to whole centimetres first, so 180.7 cm shows as 180 cm or as that
    // height in feet and inches.
    const int whole = static_cast<int>(cm);
    if (metric) return std::to_string(whole) + " " + LoadStr(7028);
    int feet = 0, inches = 0;
    CmToFeetInches(whole, feet, inches);
    return std::to_string(feet) + "' " + std::to_string(inches) + "\"";
}

// The value column of a page; a dash for a test without the quantity.
std::string ValueText(const CKyrCompleteVavovuTest& t, int page, bool metric) {
    const double raw = HistoryRawValue(t, page);
    if (!HasValue(raw)) return kNoValueText;
    switch (page) {
    case kHistHeightPage: return HeightText(raw, metric);
    case kHistWeightPage:
    case kHistFatMassPage:
    case kHistFfmPage:
    case kHistBodyWaterPage: return Mass(raw, metric);
    case kHistMuscleMassPage: return OneDecimal(metric ? raw : raw * kLbPerKg) + " " + MassUnit(metric);
    case kHistImpedancePage: return IntegerText(int(raw)) + " " + LoadStr(7150);
    case kHistFatPercentPage:
    case kHistHydrationPage:
    case kHistEcwTbwPage: return OneDecimal(raw) + " %";
    case kHistBmiPage: return OneDecimal(raw) + " " + LoadStr(7024);
    case kHistBmrPage: return KcalText(raw) + " " + LoadStr(7025);
    case kHistWaistHipRatioPage: return TwoDecimals(raw);
    case kHistEcwIcwPage: return OneDecimal(raw);
    // Visceral, metabolic age and the score and balance pages show whole numbers.
    default: return IntegerText(int(raw));
    }
}

HistoryGridRow NumberRow(const CKyrCompleteVavovuTest& t, size_t k) {
    // Number is 1-based while Test is 0-based, matching the chart points' labels and Test fields.
    return {std::to_string(k + 1), platform::DateTimeText(t.Created), std::string(), int(k)};
}

// Six rows are kept per test, as readers of the segment grid expect.
void FillSegmental(HistoryGrid& grid, const std::vector<CKyrCompleteVavovuTest*>& tests, int item, bool metric) {
    // The grid is sized for all tests up front, at 6 × tests + 1 rows. Skipped tests leave
    // trailing rows empty, with Test −1. For example, 3 tests with one lacking segments give 19
    // rows, of which 13 to 18 are empty.
    grid.resize(6 * tests.size() + 1);
    size_t row = 1;
    for (size_t k = 0; k < tests.size(); ++k) {
        const CKyrCompleteVavovuTest& t = *tests[k];
        if (!t.TrunkSegment) continue;
        grid[row++] = NumberRow(t, k);
        for (const SegmentOfPage& s : kHistorySegments)
            grid[row++] = {std::string(), LoadStr(s.NameId), HistorySegmentValue(t.*s.Field, item, metric).Text,
                           int(k)};
    }
}

}  // namespace

HistoryGrid FillHistoryGrid(const std::vector<CKyrCompleteVavovuTest*>& tests, int page, int segmentalItem,
                            bool metric) {
    HistoryGrid grid(1);
    // The header's Test is −1, so row-to-test mappings never pick it up.
    grid[0] = {"#", LoadStr(7154), LoadStr(7114), -1};
    if (page == kHistSegmentalPage) {
        FillSegmental(grid, tests, segmentalItem, metric);
        return grid;
    }
    const bool all = ListsAllTests(page);
    for (size_t k = 0; k < tests.size(); ++k) {
        const CKyrCompleteVavovuTest& t = *tests[k];
        if (!all && !HasValue(HistoryRawValue(t, page))) continue;
        HistoryGridRow row = NumberRow(t, k);
        row.Value = ValueText(t, page, metric);
        grid.push_back(row);
    }
    // A grid keeps one row below its header, empty when no test fills it.
    if (grid.size() < 2) grid.resize(2);
    return grid;
}

std::vector<HistorySegmentRow> FilledRows(const HistoryGrid& grid) {
    std::vector<HistorySegmentRow> rows;
    for (std::size_t r = 1; r < grid.size(); ++r) {
        const HistoryGridRow& row = grid[r];
        if (row.Test < 0) continue;
        // Segment rows have an empty Number and pass −1, so the export keeps only number rows tied
        // to a test.
        rows.push_back({{row.Number, row.Date, row.Value}, row.Number.empty() ? -1 : row.Test});
    }
    return rows;
}

std::pair<int, int> RowsOfTests(const HistoryGrid& grid, int firstTest, int lastTest) {
    int top = 0, bottom = 0;
    for (int r = 1; r < int(grid.size()); ++r) {
        // Header and empty rows are skipped. Since row 0 is never taken, top == 0 can mean that no
        // row matched.
        if (grid[r].Test < 0 || grid[r].Test < firstTest || grid[r].Test > lastTest) continue;
        if (top == 0) top = r;
        bottom = r;
    }
    return {top, bottom};
}

std::pair<int, int> TestsOfRows(const HistoryGrid& grid, int top, int bottom) {
    int first = -1, last = -1;
    // Top is clamped to 1 so the header is excluded, and bottom to the grid's size.
    for (int r = std::max(top, 1); r <= bottom && r < int(grid.size()); ++r) {
        if (grid[r].Test < 0) continue;
        if (first < 0) first = grid[r].Test;
        last = grid[r].Test;
    }
    return {first, last};
}

std::vector<CKyrCompleteVavovuTest*> TestsLeftAfterRemoval(const std::vector<CKyrCompleteVavovuTest*>& tests,
                                                           const HistoryGrid& grid, int top, int bottom) {
    std::vector<bool> removed(tests.size(), false);
    // Every test touched by a selected row is removed. On the segmental page, selecting even one
    // segment row removes its whole test. The bounds check ignores Test values outside the list.
    for (int r = std::max(top, 1); r <= bottom && r < int(grid.size()); ++r)
        if (grid[r].Test >= 0 && grid[r].Test < int(tests.size())) removed[grid[r].Test] = true;
    std::vector<CKyrCompleteVavovuTest*> left;
    for (size_t k = 0; k < tests.size(); ++k)
        if (!removed[k]) left.push_back(tests[k]);
    return left;
}
