#pragma once
// The export of a person's history: the SPSS layout (a header line and one
// line per test) and the Normal layout (label lines, a table of the tests and
// the view's segment table).
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <array>
#include <string>
#include <vector>

// A row of the segmental page's grid below its title row, as the grid shows
// it: a test's row (number, date, nothing) or a segment's row (nothing, name,
// value). A test's row names its test, whose date the export writes in the
// file's own form, as in the table above it, not in the view's.
struct HistorySegmentRow {
    std::array<std::string, 3> Cells;
    int DatedTest = -1;  // a test's row: the test's position in the history
};

// What the history view shows: its header labels and, when its segmental
// page is shown, the rows of that page's grid for the quantity chosen there.
struct HistoryViewTexts {
    std::string PersonTested;
    std::string Count;
    std::string DateBirth;
    std::string Sex;
    bool SegmentalShown = false;
    std::vector<HistorySegmentRow> SegmentRows;
};

// `tests` in the view's order, ascending by creation time; may be empty.
ExportText HistorySpssExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                             ExportFormat format);
ExportText HistoryNormalExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                               ExportFormat format);
