#pragma once
// A read-only grid of the analysis views: shows a TextGrid, its row 0 as the
// column titles, every cell centred in black on white or on the colour the
// view gives it, whole rows selected.
#include "analysis/ChartData.h"
#include "analysis/TextGrid.h"

#include <QTableWidget>

#include <functional>
#include <optional>

class TextGridTable : public QTableWidget {
    Q_OBJECT
public:
    explicit TextGridTable(const char* objectName, QWidget* parent = nullptr);

    // Shows the grid; cells from `shownColumns` on stay in Grid() unshown.
    void Show(const TextGrid& grid, int shownColumns = -1);
    const TextGrid& Grid() const { return grid_; }
    // The least width of each column from the first; call after Show.
    void SetColumnWidths(std::initializer_list<int> widths);

    // The background of a cell by its column and text; white when none.
    std::function<std::optional<Rgb>(int column, const std::string& text)> CellColour;

signals:
    // A row was selected; `row` counts as in Grid(), 1 for the first data row.
    void RowSelected(int row);

private:
    TextGrid grid_;
};
