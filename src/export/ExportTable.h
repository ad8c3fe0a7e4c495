#pragma once
// A layout as a table of columns: each column writes its header cell and the
// cell of one row. A column may be left out of a row, where a layout writes
// nothing at all for a record that a row lacks.
#include "export/ExportText.h"

#include <functional>
#include <vector>

template <class Row>
struct ExportColumn {
    std::function<void(ExportText&)> Header;
    std::function<void(ExportText&, const Row&)> Cell;
    // Null: the column is in every row.
    std::function<bool(const Row&)> InRow;

    bool IsIn(const Row& row) const { return !InRow || InRow(row); }
};

template <class Row>
using ExportColumns = std::vector<ExportColumn<Row>>;

// The header line, then one line per row.
template <class Row, class Rows>
void WriteExportTable(ExportText& text, const ExportColumns<Row>& columns, const Rows& rows) {
    for (const auto& column : columns) column.Header(text);
    text.EndLine();
    for (const Row& row : rows) {
        for (const auto& column : columns)
            if (column.IsIn(row)) column.Cell(text, row);
        text.EndLine();
    }
}
