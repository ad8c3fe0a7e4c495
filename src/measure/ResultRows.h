#pragma once
// The result rows of the measurement dialog as plain data: caption, value and
// unit of each quantity, and whether the row is shown. The form lays out the
// visible rows from the top, so a hidden row leaves no gap (the visceral row
// takes the place of a hidden impedance row).
#include "model/CKyrVavovuTest.h"

#include <string>
#include <vector>

namespace measure {

struct ResultRow {
    std::string caption;
    std::string value;
    std::string unit;
    bool visible = true;
};

// Row order: fat %, weight, fat mass, fat-free mass, body water, BMI, BMR,
// impedance, visceral fat rating, metabolic age.
enum ResultRowIndex { FatRow, WeightRow, FatMassRow, FFMRow, TBWRow, BMIRow, BMRRow,
                      ImpedanceRow, VisceralRow, MetabolicRow, RowCount };

// The rows before the result: every value "- - -"; the visceral and metabolic
// rows only for the models that report them.
std::vector<ResultRow> WaitingRows(const std::string& model, bool metric);
// The rows of a measured test. Masses in kg or, imperial, lb; BMR in kcal.
// A quantity the analyser did not deliver is hidden, and so is the impedance
// of the models that report none (stored as 1).
std::vector<ResultRow> ResultRows(const CKyrCompleteVavovuTest& test, bool metric);
// The models whose result has a visceral rating and a metabolic age; they
// take no Asian-origin flag.
bool ShowsMetabolicRows(const std::string& model);

}  // namespace measure
