#pragma once
// The table of the history, comparison and group reports: a column header
// band (a strip with its caption, then per column its titles and unit) and
// one detail band per row, 6 pt values centred in their columns. A disabled
// column is left out and the columns right of it close up.
#include "reports/ReportDocument.h"

#include <functional>
#include <string>
#include <vector>

struct RowColumn {
    double Left = 0, Width = 0;
    std::string TitleName, Title;
    std::string UnitName, Unit;            // none when UnitName is empty
    std::string UpperName, Upper;          // a title above the title, or none
    std::string ValueName;
    std::function<std::string(int row)> Value;
    bool Enabled = true;
};

struct RowTableHeader {
    std::string BandName, StripName, CaptionName, Caption;
    QColor Strip;
    double Height = 72;
};

// Appends the column header band and `rows` detail bands named
// `detailName` to the document, before its page footer.
void AddRowTable(ReportDocument& doc, const RowTableHeader& header, std::vector<RowColumn> columns, int rows,
                 const std::string& detailName);
