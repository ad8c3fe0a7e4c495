/*
 * Builds the rows of the result table. EmptyRows gives the ten labelled rows with "- - -" and
 * units in kg or lbs. WaitingRows shows the visceral and metabolic rows only for the models
 * ShowsMetabolicRows names. ResultRows fills each row from the test and hides a row whose value is
 * missing, so a waiting table and a result table can differ in which rows show.
 */
#include "measure/ResultRows.h"

#include "measure/MeasureText.h"
#include "model/Conversions.h"
#include "model/NoValue.h"

#include <cmath>

namespace measure {

namespace {

constexpr const char* kNone = "- - -";

std::vector<ResultRow> EmptyRows(bool metric) {
    const std::string mass = metric ? "kg" : "lbs";
    return {
        {"Körperfett:", kNone, "%"},
        {"Gewicht:", kNone, mass},
        {"Fettmasse:", kNone, mass},
        {"Fettfreie Masse:", kNone, mass},
        {"Körperwasser Gesamt:", kNone, mass},
        {"Body Mass Index:", kNone, ""},
        {"Kaloriengrundumsatz:", kNone, "kcal"},
        {"Impedanz:", kNone, "ohm"},
        {"Viszerales Fett Rating:", kNone, ""},
        {"Metabolisches Alter:", kNone, ""},
    };
}

void SetDecimal(ResultRow& row, double value) {
    // A missing value hides the row and leaves its "- - -" text in place.
    row.visible = HasValue(value);
    if (row.visible) row.value = OneDecimal(value);
}

void SetWhole(ResultRow& row, int value) {
    row.visible = HasValue(value);
    if (row.visible) row.value = std::to_string(value);
}

double Mass(double kg, bool metric) {
    // A missing mass is passed on unconverted, so SetDecimal still sees it as missing; pounds are
    // converted through float.
    return metric || !HasValue(kg) ? kg : KgToLb(static_cast<float>(kg));
}

}  // namespace

bool ShowsMetabolicRows(const std::string& model) {
    return model == "VB-620" || model == "VS-430" || model == "VS-431" || model == "VM-890";
}

std::vector<ResultRow> WaitingRows(const std::string& model, bool metric) {
    auto rows = EmptyRows(metric);
    rows[VisceralRow].visible = rows[MetabolicRow].visible = ShowsMetabolicRows(model);
    return rows;
}

std::vector<ResultRow> ResultRows(const CKyrCompleteVavovuTest& t, bool metric) {
    auto rows = EmptyRows(metric);
    SetDecimal(rows[FatRow], t.FatPercent);
    SetDecimal(rows[WeightRow], Mass(t.Weight, metric));
    SetDecimal(rows[FatMassRow], Mass(t.FatMass, metric));
    SetDecimal(rows[FFMRow], Mass(t.FFM, metric));
    SetDecimal(rows[TBWRow], Mass(t.TBW, metric));
    SetDecimal(rows[BMIRow], t.BMI);
    // In whole kilocalories, as every view shows it.
    SetWhole(rows[BMRRow], BmrKcal(t.BMR));
    SetWhole(rows[ImpedanceRow], t.Impedance);
    // A present impedance must also pass ImpedanceMeasured, or its row stays hidden.
    rows[ImpedanceRow].visible = rows[ImpedanceRow].visible && ImpedanceMeasured(t.Impedance);
    // Here the row's visibility follows the value alone, not ShowsMetabolicRows as in WaitingRows.
    SetWhole(rows[VisceralRow], t.VisceralScore);
    SetWhole(rows[MetabolicRow], t.MetabolicAge);
    return rows;
}

}  // namespace measure
