/*
 * Builds the comparison view's three text grids from one pass over the tests. ScanTests decides
 * whether the waist column, the optional-results grid and the segment grid get test rows. Each row
 * opens with the test's 1-based position in the list, the person's name and the creation date, and
 * its remaining cells follow the header's caption ids in order. The metric flag picks the unit of
 * every mass, the height format and the impedance word, so rebuilding after a unit change means
 * calling FillComparisonGrids again.
 */
#include "analysis/ComparisonGrids.h"

#include "analysis/ViewText.h"
#include "model/CKyrPerson.h"
#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/NoValue.h"
#include "model/ReferenceLimits.h"
#include "platform/StringTable.h"

#include <cstdio>

using platform::LoadStr;
using Test = CKyrCompleteVavovuTest;

namespace {

constexpr double kLbPerKg = 2.2026431718061673;
// Empty rows a grid shows before it is filled.
constexpr int kDesignRows = 4;

// Every grid shares the first three captions, so quantity columns start at index 3 in all of them.
std::vector<std::string> Header(std::initializer_list<int> ids) {
    std::vector<std::string> row{"#", LoadStr(7165), LoadStr(7154)};
    for (int id : ids) row.push_back(LoadStr(id));
    return row;
}

// Keeps kDesignRows rows as wide as the header, the rows after the header left as empty strings;
// FillComparisonGrids drops them with resize(1) only when the grid gets test rows.
TextGrid EmptyGrid(std::vector<std::string> header) {
    TextGrid grid(kDesignRows, std::vector<std::string>(header.size()));
    grid[0] = std::move(header);
    return grid;
}

// A test without a person gets an empty name cell.
std::string Name(const Test& t) { return t.Person ? t.Person->LastName + " " + t.Person->FirstName : ""; }

std::vector<std::string> RowStart(const Test& t, size_t number) {
    return {std::to_string(number), Name(t), platform::DateToStr(t.Created)};
}

// Imperial values are multiplied by kLbPerKg and narrowed to float before formatting; a missing
// mass shows only the no-value text, with no unit.
std::string Mass(double kg, bool metric) {
    if (!HasValue(kg)) return kNoValueText;
    if (metric) return OneDecimal(kg) + " " + LoadStr(7027);
    return OneDecimal(static_cast<float>(kg * kLbPerKg)) + " " + LoadStr(7029);
}

// Metric heights are truncated to whole centimetres; imperial heights go through CmToFeetInches on
// the truncated value and are shown as feet, a quote, inches and a double quote.
std::string HeightText(double cm, bool metric) {
    if (!HasValue(cm)) return kNoValueText;
    if (metric) return IntegerText(int(cm));
    int feet = 0, inches = 0;
    CmToFeetInches(int(cm), feet, inches);
    return std::to_string(feet) + " ' " + std::to_string(inches) + " \"";
}

// Keeps the no-value marker bare, so no unit is appended when the formatted number equals
// kNoValueText.
std::string WithWord(const std::string& number, const std::string& word) {
    return number == kNoValueText ? number : number + word;
}

std::vector<std::string> DataRow(const Test& t, size_t number, bool metric, bool waistColumn) {
    std::vector<std::string> row = RowStart(t, number);
    row.push_back(HeightText(t.Height, metric));
    // Weight carries no unit word, unlike the other masses, and a missing weight is passed on
    // unconverted.
    row.push_back(metric || !HasValue(t.Weight) ? OneDecimal(t.Weight)
                                                : OneDecimal(static_cast<float>(t.Weight * kLbPerKg)));
    // The impedance unit is " ohm" when metric, otherwise a loaded word; an unmeasured impedance
    // shows the no-value text.
    row.push_back(ImpedanceMeasured(t.Impedance) ? WithWord(IntegerText(t.Impedance), metric ? " ohm" : " " + LoadStr(7123))
                                                 : kNoValueText);
    row.push_back(OneDecimal(t.FatPercent));
    row.push_back(Mass(t.FatMass, metric));
    row.push_back(Mass(t.FFM, metric));
    row.push_back(Mass(t.TBW, metric));
    row.push_back(OneDecimal(t.BMI));
    row.push_back(WithWord(KcalText(t.BMR), " " + LoadStr(7025)));
    // Hydration needs both TBW and weight; if either is missing the cell shows the no-value text.
    row.push_back(HasValue(t.TBW) && HasValue(t.Weight)
                      ? OneDecimal(HydrationPercent(float(t.TBW), float(t.Weight)))
                      : kNoValueText);
    // Appended only when the header kept its last caption, so row and header widths match; missing
    // values or a zero hip leave the ratio cell empty.
    if (waistColumn)
        row.push_back(HasValue(t.WaistCircum) && HasValue(t.HipCircum) && t.HipCircum != 0
                          ? TwoDecimals(t.WaistCircum / t.HipCircum)
                          : "");
    return row;
}

// Unlike the data grid, missing values here show "NA", and the ECW/ICW ratio also gives "NA" when
// ICW is zero.
std::vector<std::string> MoreRow(const Test& t, size_t number, bool metric) {
    const std::string na = "NA";
    std::vector<std::string> row = RowStart(t, number);
    row.push_back(HasValue(t.VisceralScore) ? IntegerText(t.VisceralScore) : na);
    row.push_back(HasValue(t.MetabolicAge) ? IntegerText(t.MetabolicAge) : na);
    row.push_back(!HasValue(t.MuscleMass) ? na
                  : metric                ? OneDecimal(t.MuscleMass)
                                          : OneDecimal(KgToLb(float(t.MuscleMass))));
    row.push_back(HasValue(t.ECW) && HasValue(t.ICW) && t.ICW != 0 ? OneDecimal(t.ECW / t.ICW) : na);
    return row;
}

// A missing segment gives an empty cell, and item 0 and any unknown item fall to the default case
// and show fat percent.
std::string SegmentText(const CKyrSegmentVavovuTest* s, int item, bool metric) {
    if (!s) return "";
    auto mass = [metric](float kg) {
        if (!HasValue(kg)) return kNoValueText;
        if (metric) return OneDecimal(kg) + " " + LoadStr(7027);
        return OneDecimal(KgToLb(kg)) + " " + LoadStr(7029);
    };
    switch (item) {
    case 1: return mass(s->FatMass);
    case 2: return mass(s->FFM);
    case 3: return mass(s->MuscleMass);
    case 4: return WithWord(GeneralNumber(s->Impedance), " " + LoadStr(7123));
    default: return WithWord(OneDecimal(s->FatPercent), "%");
    }
}

std::vector<std::string> SegmentRow(const Test& t, size_t number, int item, bool metric) {
    std::vector<std::string> row = RowStart(t, number);
    // The order right leg, left leg, right arm, left arm, trunk matches the five segment captions
    // and the five series that SegmentalComparisonChart reads back from these columns.
    for (const SegmentPtr* s : {&t.RightLegSegment, &t.LeftLegSegment, &t.RightArmSegment, &t.LeftArmSegment,
                                &t.TrunkSegment})
        row.push_back(SegmentText(s->get(), item, metric));
    return row;
}

}  // namespace

ComparisonGrids FillComparisonGrids(const std::vector<CKyrCompleteVavovuTest*>& tests, int segmentItem,
                                    bool metric) {
    const ComparisonContents contents = ScanTests(tests);
    ComparisonGrids g;
    g.MoreShown = contents.Visceral || contents.MetabolicAge;
    std::vector<std::string> dataHeader = Header({7008, 7007, 7153, 7004, 7109, 7009, 7011, 7005, 7006, 7012, 7015});
    // Index 6 is the fourth quantity caption (three shared captions come first).
    dataHeader[6] += " %";
    // Drops the last caption, the waist-to-hip column, so DataRow must be told the same flag
    // through contents.Waist.
    if (!contents.Waist) dataHeader.pop_back();
    g.Data = {dataHeader};
    g.More = EmptyGrid(Header({7017, 7021, 7177, 7193}));
    g.More[0][6] += " / " + LoadStr(7194);
    g.Segment = EmptyGrid(Header({7117, 7118, 7119, 7120, 7121}));
    // Removes the empty design rows so test rows follow the header directly; otherwise the grid
    // stays as the header plus empty rows.
    if (g.MoreShown) g.More.resize(1);
    if (contents.Segments) g.Segment.resize(1);
    for (size_t i = 0; i < tests.size(); ++i) {
        const Test& t = *tests[i];
        g.Data.push_back(DataRow(t, i + 1, metric, contents.Waist));
        // The segment row keeps the test's position in the full list (i + 1), which can differ
        // from its row index because tests without a trunk segment add no row; TestIndexOfRow
        // relies on this.
        if (t.TrunkSegment) g.Segment.push_back(SegmentRow(t, i + 1, segmentItem, metric));
        if (g.MoreShown) g.More.push_back(MoreRow(t, i + 1, metric));
    }
    return g;
}

// The header row and rows outside the grid give -1, and so do empty design rows, whose first cell
// does not parse as a number.
int TestIndexOfRow(const TextGrid& grid, bool segmentGrid, int row) {
    if (row < 1 || row >= int(grid.size())) return -1;
    double number = 0;
    if (grid[row].empty() || !CellNumber(grid[row][0], number)) return -1;  // an empty row
    // Data and more rows map straight to row minus one; segment rows use column 0, so a cell "3"
    // names test index 2.
    if (!segmentGrid) return row - 1;
    return int(number) - 1;
}
