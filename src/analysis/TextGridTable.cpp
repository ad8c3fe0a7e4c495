/*
 * A read-only table widget that shows a TextGrid: row 0 becomes the column titles and rows from 1
 * on become table rows 0 and up. It keeps a copy of the grid and reports each selected row in the
 * grid's own numbering.
 */
#include "analysis/TextGridTable.h"

#include <QHeaderView>

TextGridTable::TextGridTable(const char* objectName, QWidget* parent) : QTableWidget(parent) {
    setObjectName(objectName);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setHighlightSections(false);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Table row 0 is grid row 1, hence the + 1; row -1, which comes when the current cell is
    // cleared, is not reported.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) emit RowSelected(row + 1);
    });
}

void TextGridTable::Show(const TextGrid& grid, int shownColumns) {
    grid_ = grid;
    const int columns = grid.empty() ? 0 : int(grid[0].size());
    // The blocker keeps clear() and the rebuild from emitting RowSelected for rows that are about
    // to vanish.
    const QSignalBlocker quiet(this);
    clear();
    setColumnCount(columns);
    setRowCount(std::max(0, int(grid.size()) - 1));
    QStringList titles;
    for (const std::string& title : grid.empty() ? std::vector<std::string>{} : grid[0])
        titles << QString::fromStdString(title);
    setHorizontalHeaderLabels(titles);
    for (int r = 1; r < int(grid.size()); ++r)
        for (int c = 0; c < columns && c < int(grid[r].size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(grid[r][c]));
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(Qt::black);
            if (CellColour)
                if (const std::optional<Rgb> colour = CellColour(c, grid[r][c]))
                    item->setBackground(QColor(colour->R, colour->G, colour->B));
            setItem(r - 1, c, item);
        }
    // With shownColumns 3 on 5 columns, columns 3 and 4 are hidden; a negative value shows them
    // all.
    for (int c = 0; c < columns; ++c) setColumnHidden(c, shownColumns >= 0 && c >= shownColumns);
}

// The widths are the least: a column widens to show its texts whole.
void TextGridTable::SetColumnWidths(std::initializer_list<int> widths) {
    resizeColumnsToContents();
    int c = 0;
    for (int w : widths) {
        // A column that is wider after fitting its contents keeps that width: asking for 60 where
        // the text needs 80 gives 80.
        setColumnWidth(c, std::max(w, columnWidth(c)));
        ++c;
    }
}
