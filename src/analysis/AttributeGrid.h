#pragma once
// The attribute/value grid of the single-test view, as rows of text. Row 0 is
// the header. The grid keeps the shape the analysis export reads: it starts
// with 14 rows and grows by one row for each attribute from the visceral fat
// rating on, so one empty row stays at the end for each of the impedance, BMI
// and BMR rows that the test lacks.
#include <string>
#include <vector>

class CKyrCompleteVavovuTest;

struct GridRow {
    std::string Label;
    std::string Value;
};

inline constexpr int kAttributeGridStartRows = 14;

std::vector<GridRow> FillAttributeGrid(const CKyrCompleteVavovuTest& test, bool metric);
