#pragma once
// The three grids of the comparison view as rows of text, row 0 the header:
// the basic results of every test, the optional results and, for the tests
// with segments, one chosen quantity of the five body segments. The
// segmental chart reads its numbers back from the segment grid.
#include "analysis/ComparisonCharts.h"
#include "analysis/TextGrid.h"

#include <vector>

class CKyrCompleteVavovuTest;

struct ComparisonGrids {
    TextGrid Data;     // one row per test; 14 columns, 13 when no test has a waist value
    TextGrid More;     // one row per test while MoreShown; else the header and empty rows
    TextGrid Segment;  // one row per test with segments; column 0 the test's number
    bool MoreShown = false;  // the tab "Mehr Ergebnisse": a visceral rating or a metabolic age
};

// `segmentItem` is the quantity chosen on the segmental page (as
// SegmentalComparisonChart takes it).
ComparisonGrids FillComparisonGrids(const std::vector<CKyrCompleteVavovuTest*>& tests, int segmentItem,
                                    bool metric);

// The test a selected row names: the data and more grids count rows from the
// first test, the segment grid names the test's number in column 0. -1 for
// none.
int TestIndexOfRow(const TextGrid& grid, bool segmentGrid, int row);
