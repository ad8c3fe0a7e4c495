/*
 * Builds the group history export from texts the view already formatted and the group's contact
 * fields. Both layouts share one list of eight labelled values and write the period grid through
 * WriteGridRow, which pads every row to the grid's full width. SPSS repeats the eight values
 * before each grid row below the title row; Normal writes them once as label lines, then every
 * grid row, titles included.
 */
#include "export/GroupHistoryExport.h"

#include "model/CKyrGroup.h"
#include "platform/StringTable.h"

#include <utility>

using platform::LoadStr;

namespace {

// The view's grid holds 16 columns, six of them untitled and not shown; a
// row with fewer cells gets empty ones.
constexpr std::size_t kGridColumns = 16;

// Cells past the row's end are written empty, so a row of 10 cells still gives 16; cells beyond
// the 16th are never written.
void WriteGridRow(ExportText& text, const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < kGridColumns; ++c) {
        if (c < row.size()) text.Text(row[c]);
        else text.Empty();
    }
}

}  // namespace

ExportText GroupHistoryExport(const GroupHistoryViewTexts& view, const CKyrGroup& group, ExportFormat format,
                              bool spss) {
    const std::pair<int, std::string> values[] = {
        {7197, view.GroupName},
        {7203, group.ContactLastName + " " + group.ContactFirstName},
        {7204, group.ContactPhone},
        {7205, group.ContactEmail},
        {7206, view.OldestDate},
        {7207, view.LatestDate},
        {7208, view.PersonCount},
        {7170, view.TestCount}};
    // A grid without rows gives an empty title list, so the SPSS header line still gets its 16
    // empty title cells.
    static const std::vector<std::string> noTitles;
    const std::vector<std::string>& titles = view.Grid.empty() ? noTitles : view.Grid.front();

    if (spss) {
        ExportText text(format, ExportText::CellEnd::Terminated);
        for (const auto& [id, value] : values) text.Label(LoadStr(id));
        WriteGridRow(text, titles);
        text.EndLine();
        // Starts at 1 because row 0 holds the titles, already written into the header line.
        for (std::size_t r = 1; r < view.Grid.size(); ++r) {
            for (const auto& [id, value] : values) text.Text(value);
            WriteGridRow(text, view.Grid[r]);
            text.EndLine();
        }
        return text;
    }
    ExportText text(format, ExportText::CellEnd::Separated);
    for (const auto& [id, value] : values) {
        text.Label(LoadStr(id) + ":");
        text.Text(value);
        text.EndLine();
    }
    for (const auto& row : view.Grid) {
        WriteGridRow(text, row);
        text.EndLine();
    }
    return text;
}
