#pragma once
// The export of the group history view: the group's eight values and the
// cells of the view's period grid, copied as the view formatted them.
#include "export/ExportText.h"

#include <string>
#include <vector>

class CKyrGroup;

// What the group history view shows: its header labels and its period grid,
// all 16 columns, row 0 the titles.
struct GroupHistoryViewTexts {
    std::string GroupName;
    std::string OldestDate;
    std::string LatestDate;
    std::string PersonCount;
    std::string TestCount;
    std::vector<std::vector<std::string>> Grid;
};

// SPSS: the group values repeat at the start of every period line, each cell
// ended by a TAB. Normal: the values as label lines, then the grid.
ExportText GroupHistoryExport(const GroupHistoryViewTexts& view, const CKyrGroup& group, ExportFormat format,
                              bool spss);
