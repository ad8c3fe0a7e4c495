/*
 * Turns a person's test history into two export layouts. Each builds a list of HistoryColumns, a
 * header writer and a cell writer per column, from fixed columns, the quantity table and, for
 * SPSS, the segment values, then writes one line per test with a running number. SPSS hands the
 * list to WriteExportTable; Normal writes its label lines, header and rows itself and may end with
 * the view's segment grid.
 */
#include "export/HistoryExport.h"

#include "export/ExportQuantities.h"
#include "export/ExportSegments.h"
#include "export/ExportTable.h"
#include "export/SingleTestExport.h"
#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

struct HistoryRow {
    int Number;  // from 1
    const CKyrCompleteVavovuTest& Test;
};
using HistoryColumns = ExportColumns<HistoryRow>;

// Numbers the tests from 1 in the given order; the rows hold references to the tests, so these
// must stay alive while the rows are written.
std::vector<HistoryRow> RowsOf(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    std::vector<HistoryRow> rows;
    rows.reserve(tests.size());
    for (std::size_t i = 0; i < tests.size(); ++i) rows.push_back({int(i) + 1, *tests[i]});
    return rows;
}

// Every column made here has a fixed label as header and a null third member; the header text is
// moved into the lambda so it lives as long as the column.
void AddColumn(HistoryColumns& columns, std::string header, std::function<void(ExportText&, const HistoryRow&)> cell) {
    columns.push_back({[header = std::move(header)](ExportText& t) { t.Label(header); }, std::move(cell), nullptr});
}

void AddNumberColumn(HistoryColumns& columns) {
    AddColumn(columns, "#", [](ExportText& t, const HistoryRow& r) { t.Integer(r.Number); });
}

void AddDateColumn(HistoryColumns& columns) {
    AddColumn(columns, LoadStr(7178), [](ExportText& t, const HistoryRow& r) { WriteDateTime(t, r.Test.Created); });
}

// The quantities; an optional one only where `present` finds it, empty for a
// test without it.
void AddQuantities(HistoryColumns& columns, const QuantityHeaderShape& shape, const std::string& massUnit,
                   const std::vector<CKyrCompleteVavovuTest*>* present) {
    for (const ExportQuantity& q : kExportQuantities) {
        // With `present` null (the Normal layout) every quantity gets a column; otherwise an
        // optional one is left out when no test in the history has it.
        if (q.Optional && present && !AnyTestHas(q, *present)) continue;
        AddColumn(columns, QuantityHeader(q, shape, massUnit),
                  [&q](ExportText& t, const HistoryRow& r) { WriteQuantity(t, q, r.Test, q.Optional); });
    }
}

// Five values of each of the five segments, in kg in both unit modes; five
// empty cells for a segment the test lacks.
void AddSegmentColumns(HistoryColumns& columns) {
    static const char* const segmentNames[] = {"Right Leg", "Left Leg", "Right Arm", "Left Arm", "Trunk"};
    static const char* const valueNames[] = {"Body Fat Percentage", "Fat Mass", "Fat Free Mass",
                                             "Predicted Muscle Mass", "Impedance"};
    using Segment = CKyrSegmentVavovuTest;
    // In the same order as valueNames, so values[v] fills the column named valueNames[v]; the
    // impedance is cast to float to share the signature.
    static float (*const values[])(const Segment&) = {
        [](const Segment& s) { return s.FatPercent; }, [](const Segment& s) { return s.FatMass; },
        [](const Segment& s) { return s.FFM; }, [](const Segment& s) { return s.MuscleMass; },
        [](const Segment& s) { return static_cast<float>(s.Impedance); }};
    for (std::size_t s = 0; s < 5; ++s) {
        for (std::size_t v = 0; v < 5; ++v) {
            AddColumn(columns, std::string(segmentNames[s]) + " " + valueNames[v],
                      [s, v](ExportText& t, const HistoryRow& r) {
                          const Segment* segment = (r.Test.*kExportSegments[s].Link).get();
                          if (segment) t.Number(values[v](*segment));
                          else t.Empty();
                      });
        }
    }
}

// Only the trunk is looked at: when any test has one, columns for all five segments are added, and
// a test lacking a segment gets empty cells there.
bool AnyTestHasTrunk(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    for (const CKyrCompleteVavovuTest* test : tests)
        if (test->TrunkSegment) return true;
    return false;
}

// The group comes from the first test; an empty history gives an empty group name.
std::string GroupNameOfFirst(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    return tests.empty() ? std::string() : GroupNameOf(*tests.front());
}

}  // namespace

// The person's header texts repeat on every line, so that each is a record.
ExportText HistorySpssExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                             ExportFormat format) {
    ExportText text(format, ExportText::CellEnd::Terminated);
    const std::string group = GroupNameOfFirst(tests);
    HistoryColumns columns;
    AddNumberColumn(columns);
    // The cell lambdas keep pointers to `group` and to the view's strings, so the table must be
    // written before this function returns, as it is below.
    const std::pair<int, const std::string*> identity[] = {
        {7196, &view.PersonTested}, {7197, &group}, {7170, &view.Count}, {7198, &view.DateBirth}, {7152, &view.Sex}};
    for (const auto& [id, value] : identity)
        AddColumn(columns, LoadStr(id), [value](ExportText& t, const HistoryRow&) { t.Text(*value); });
    AddDateColumn(columns);
    // Headers put the unit between "[" and "]"; passing the tests drops optional quantities that
    // none of them has.
    AddQuantities(columns, {"[", "]", false}, text.MassUnit(), &tests);
    if (AnyTestHasTrunk(tests)) AddSegmentColumns(columns);
    WriteExportTable(text, columns, RowsOf(tests));
    return text;
}

// Every column is present; each table row ends with a TAB, the title line
// does not, and no line break follows the last line.
ExportText HistoryNormalExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                               ExportFormat format) {
    ExportText text(format, ExportText::CellEnd::Separated);
    const std::pair<int, std::string> head[] = {{7196, view.PersonTested},
                                                {7197, GroupNameOfFirst(tests)},
                                                {7170, view.Count},
                                                {7198, view.DateBirth},
                                                {7152, view.Sex}};
    for (const auto& [id, value] : head) {
        text.Label(LoadStr(id) + ":");
        text.Text(value);
        text.EndLine();
    }
    text.Label(LoadStr(7202) + ":");
    text.EndLine();

    HistoryColumns columns;
    AddNumberColumn(columns);
    AddDateColumn(columns);
    AddQuantities(columns, {"(", ")", true}, text.MassUnit(), nullptr);
    // Each row starts with EndLine instead of ending with one, so no line break follows the last
    // row.
    for (const auto& column : columns) column.Header(text);
    for (const HistoryRow& row : RowsOf(tests)) {
        text.EndLine();
        for (const auto& column : columns) column.Cell(text, row);
        // An empty cell after the last value, which in the Separated mode leaves a trailing TAB on
        // every row but not on the header line.
        text.Empty();
    }

    if (!view.SegmentalShown) return text;
    text.EndLine();
    text.Label("Segments:");
    for (const HistorySegmentRow& row : view.SegmentRows) {
        text.EndLine();
        text.Text(row.Cells[0]);
        // A test's row takes its date from the test itself, written as in the table above; an
        // index out of range falls back to the view's own date text.
        if (row.DatedTest >= 0 && std::size_t(row.DatedTest) < tests.size())
            WriteDateTime(text, tests[std::size_t(row.DatedTest)]->Created);
        else text.Text(row.Cells[1]);
        text.Text(row.Cells[2]);
    }
    return text;
}
