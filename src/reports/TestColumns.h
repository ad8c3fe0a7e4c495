#pragma once
// The columns of the history and comparison tables: one per quantity of a
// test, from "#" and the test date to muscle mass and ECW / TBW, with their
// titles, units and value texts. The reports place them.
#include "reports/RowTable.h"

#include <string>
#include <vector>

class CKyrCompleteVavovuTest;

enum TestColumn {
    kColNumber, kColDate, kColFat, kColFatMass, kColFFM, kColWeight, kColBMI, kColTBW, kColBMR, kColImpedance,
    kColVisceral, kColMetabolic, kColBoneMass, kColWHR, kColECWICW, kColMuscleMass, kColECWTBW, kTestColumnCount
};

// `missing`: the text of a missing value. `dateFormat`: the picture of the
// date column. Masses in pounds unless `metric`. Each column's place comes
// from `places` (left, width), by TestColumn.
std::vector<RowColumn> TestColumns(const std::vector<CKyrCompleteVavovuTest*>& tests, bool metric,
                                   const std::string& missing, const std::string& dateFormat,
                                   const std::vector<std::pair<double, double>>& places);
