#include "reports/RowTable.h"

#include "reports/ReportParts.h"

#include <algorithm>

namespace {

ReportItem Centred(const std::string& name, double left, double top, double width, const std::string& text,
                   bool bold) {
    ReportItem item = Label(name, left, top, text, 6, bold);
    item.Rect.setWidth(width);
    item.Align = ItemAlign::Center;
    return item;
}

// Every column right of a disabled one moves left by its width and the gap.
void CloseUp(std::vector<RowColumn>& columns) {
    double shift = 0;
    for (RowColumn& c : columns) {
        c.Left -= shift;
        if (!c.Enabled) shift += c.Width + 4;
    }
}

void InsertBeforeFooter(ReportDocument& doc, ReportBand band) {
    auto at = doc.Bands.end();
    for (auto it = doc.Bands.begin(); it != doc.Bands.end(); ++it)
        if (it->Kind == BandKind::PageFooter) at = it;
    doc.Bands.insert(at, std::move(band));
}

}  // namespace

void AddRowTable(ReportDocument& doc, const RowTableHeader& header, std::vector<RowColumn> columns, int rows,
                 const std::string& detailName) {
    CloseUp(columns);
    ReportBand head = MakeBand(header.BandName, BandKind::ColumnHeader, header.Height);
    head.Items = {Strip(header.StripName, 0, header.Strip),
                  StripCaption(header.CaptionName, 8, 6, header.Caption, header.Strip)};
    // Titles wider than their narrow columns would run into each other:
    // without upper titles they stand alternately higher and lower.
    const bool upper = std::any_of(columns.begin(), columns.end(), [](const RowColumn& c) { return !c.Upper.empty(); });
    int shown = 0;
    for (const RowColumn& c : columns) {
        if (!c.Enabled) continue;
        if (!c.UpperName.empty()) head.Items.push_back(Centred(c.UpperName, c.Left, 30, c.Width, c.Upper, true));
        const double top = upper || shown++ % 2 == 0 ? 42 : 32;
        head.Items.push_back(Centred(c.TitleName, c.Left, top, c.Width, c.Title, true));
        if (!c.UnitName.empty()) head.Items.push_back(Centred(c.UnitName, c.Left, 54, c.Width, c.Unit, false));
    }
    InsertBeforeFooter(doc, std::move(head));
    for (int row = 0; row < rows; ++row) {
        ReportBand detail = MakeBand(detailName, BandKind::Detail, 12);
        for (const RowColumn& c : columns)
            if (c.Enabled) {
                // A long name stays in its column rather than running over its neighbours.
                ReportItem cell = Centred(c.ValueName, c.Left, 1, c.Width, c.Value(row), false);
                cell.Elide = true;
                detail.Items.push_back(std::move(cell));
            }
        InsertBeforeFooter(doc, std::move(detail));
    }
}
