#pragma once
// The grid beside the history chart, as rows of text: row 0 is the header,
// then one row per test of the page (or, on the segmental page, a number row
// and five segment rows per test with segments). Each row knows the test it
// shows, so a selection of rows names tests on every page. Rows that no test
// fills are empty: a refill leaves nothing of an earlier page behind.
#include "export/HistoryExport.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CKyrCompleteVavovuTest;

struct HistoryGridRow {
    std::string Number;  // the test's number; empty on segment rows
    std::string Date;    // creation time, or the segment's name
    std::string Value;
    int Test = -1;  // position in the list of the test the row shows, from 0; -1 none
};

// Rows in grid order; their count is the grid's row count.
using HistoryGrid = std::vector<HistoryGridRow>;

HistoryGrid FillHistoryGrid(const std::vector<CKyrCompleteVavovuTest*>& tests, int page, int segmentalItem,
                            bool metric);

// The rows below the header that show a test, as the history export takes
// them: the segmental page keeps room for six rows of every test, and the rows
// of tests without segments stay empty. A test's row names its test, so that
// the export dates it in the file's form.
std::vector<HistorySegmentRow> FilledRows(const HistoryGrid& grid);

// The first and last row showing a test from `firstTest` to `lastTest`;
// {0, 0} when no row does.
std::pair<int, int> RowsOfTests(const HistoryGrid& grid, int firstTest, int lastTest);
// The first and last test that rows `top` to `bottom` show; {-1, -1} for none.
std::pair<int, int> TestsOfRows(const HistoryGrid& grid, int top, int bottom);
// The tests the rows `top` to `bottom` do not show, in list order.
std::vector<CKyrCompleteVavovuTest*> TestsLeftAfterRemoval(const std::vector<CKyrCompleteVavovuTest*>& tests,
                                                           const HistoryGrid& grid, int top, int bottom);
