#pragma once
// The export of a person's history: the SPSS layout (a header line and one
// line per test) and the Normal layout (label lines, a table of the tests and
// the view's segment table).
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <array>
#include <string>
#include <vector>

// What the history view shows: its header labels and, when its segmental
// page is shown, the rows of that page's grid below the title row (number,
// date or segment name, value) for the quantity chosen there.
struct HistoryViewTexts {
    std::string PersonTested;
    std::string Count;
    std::string DateBirth;
    std::string Sex;
    bool SegmentalShown = false;
    std::vector<std::array<std::string, 3>> SegmentRows;
};

// `tests` in the view's order, ascending by creation time; may be empty.
ExportText HistorySpssExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                             ExportFormat format);
ExportText HistoryNormalExport(const HistoryViewTexts& view, const std::vector<CKyrCompleteVavovuTest*>& tests,
                               ExportFormat format);
