/*
 * Turns a fixed list of quantity descriptions into table columns, one per TestColumn value and in
 * that order. Each column gets its place from `places`, its caption and unit texts, and a function
 * that gives the text of a row. Only as many columns are made as both the enum and `places` allow.
 * The value functions read `tests` by reference, so the vector must outlive the returned columns,
 * and a row index is a position in `tests`.
 */
#include "reports/TestColumns.h"

#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"
#include "reports/ReportParts.h"

#include <cmath>
#include <functional>

using platform::LoadStr;

namespace {

using Test = CKyrCompleteVavovuTest;

// One column's design names and caption, its unit rule, and how to read its value from a test.
struct Quantity {
    const char *TitleName, *Title, *UnitName;
    int Unit;  // 0 none, 1 the mass unit, else a string id
    const char* ValueName;
    std::function<double(const Test&)> Value;  // the no-value mark when missing
    bool Mass = false;
    int Decimals = 1;  // as the views round the quantity
};

// No value when either side is missing or the divisor is zero. Example: waist 80 over hip 100
// gives 0.8, which the WHR column prints as 0.80.
double Ratio(double over, double under) {
    return HasValue(over) && HasValue(under) && under != 0 ? over / under : kNoValueD;
}

double Kcal(const Test& t) { return HasValue(t.BMR) ? BmrKcal(t.BMR) : kNoValueD; }

// ECW as a percent of TBW, computed in float: ECW 15 and TBW 40 give 37.5. A missing or zero TBW
// gives the no-value mark.
double EcwTbw(const Test& t) {
    return HasValue(t.ECW) && HasValue(t.TBW) && float(t.TBW) != 0 ? float(t.ECW) / float(t.TBW) * 100 : kNoValueD;
}

// Keeps an integer's missing mark as the double mark, so the column's missing check still sees it.
double Whole(int v) { return HasValue(v) ? double(v) : kNoValueD; }

// Entries must stay in TestColumn order, since TestColumns picks them by column index. The first
// two have no value function; their texts come from the row number and the test date instead.
const std::vector<Quantity>& Quantities() {
    static const std::vector<Quantity> q = {
        {"QRLabel23", "#", nullptr, 0, "NumberQRLabel", nullptr},
        {"QRLabel30", "Testdatum", nullptr, 0, "DateQRLabel", nullptr},
        {"QRLabel12", "Fett", "QRLabel6", 2, "FatQRLabel", [](const Test& t) { return t.FatPercent; }},
        {"QRLabel14", "Fettmasse", "Unit1QRLabel", 1, "FMQRLabel", [](const Test& t) { return t.FatMass; }, true},
        {"QRLabel13", "FFM", "Unit2QRLabel", 1, "FFMQRLabel", [](const Test& t) { return t.FFM; }, true},
        {"QRLabel11", "Gewicht", "Unit3QRLabel", 1, "WeightQRLabel", [](const Test& t) { return t.Weight; }, true},
        {"QRLabel15", "BMI", nullptr, 0, "BMIQRLabel", [](const Test& t) { return t.BMI; }},
        {"QRLabel18", "TBW", "Unit4QRLabel", 1, "TBWQRLabel", [](const Test& t) { return t.TBW; }, true},
        {"QRLabel16", "BMR", "QRLabel24", 7025, "BMRQRLabel", Kcal, false, 0},
        {"QRLabel17", "Impedanz", "QRLabel25", 7123, "ImpedanceQRLabel",
         [](const Test& t) { return ImpedanceMeasured(t.Impedance) ? double(t.Impedance) : kNoValueD; }, false, 0},
        {"QRLabel20", "Viszeral", nullptr, 0, "VisceralQRLabel", [](const Test& t) { return Whole(t.VisceralScore); },
         false, 0},
        {"QRLabel19", "Metabolisch", nullptr, 0, "MetabolicAgeQRLabel",
         [](const Test& t) { return Whole(t.MetabolicAge); }, false, 0},
        {"QRLabel21", "Knochenmasse", "Unit5QRLabel", 1, "BoneMassQRLabel", [](const Test& t) { return t.BoneMass; }, true},
        {"QRLabel22", "WHR", nullptr, 0, "WHRQRLabel", [](const Test& t) { return Ratio(t.WaistCircum, t.HipCircum); },
         false, 2},
        {"QRLabel3", "ECW / ICW", nullptr, 0, "ECWICWQRLabel", [](const Test& t) { return Ratio(t.ECW, t.ICW); }},
        {"QRLabel9", "Muskelmasse", "Unit6QRLabel", 1, "MuscleMassQRLabel", [](const Test& t) { return t.MuscleMass; }, true},
        {"QRLabel7", "ECW / TBW", nullptr, 0, "ECWTBWQRLabel", EcwTbw}};
    return q;
}

}  // namespace

std::vector<RowColumn> TestColumns(const std::vector<CKyrCompleteVavovuTest*>& tests, bool metric,
                                   const std::string& missing, const std::string& dateFormat,
                                   const std::vector<std::pair<double, double>>& places) {
    std::vector<RowColumn> columns;
    // With fewer places than quantities, the trailing columns are left out.
    for (int i = 0; i < kTestColumnCount && i < int(places.size()); ++i) {
        const Quantity& q = Quantities()[std::size_t(i)];
        RowColumn c;
        c.Left = places[std::size_t(i)].first;
        c.Width = places[std::size_t(i)].second;
        c.TitleName = q.TitleName;
        c.Title = q.Title;
        if (q.UnitName) {
            c.UnitName = q.UnitName;
            // Unit 1 picks string 7027 or 7029 by `metric`, 2 gives "%" directly, and any other
            // number is loaded as a string id, as 7025 for BMR.
            c.Unit = q.Unit == 1 ? LoadStr(metric ? 7027 : 7029) : q.Unit == 2 ? "%" : LoadStr(q.Unit);
        }
        c.ValueName = q.ValueName;
        if (i == kColNumber) {
            // Rows count from 1: row 0 prints "1".
            c.Value = [](int row) { return std::to_string(row + 1); };
        } else if (i == kColDate) {
            // `dateFormat` is copied; the test is looked up only when the text is asked for.
            c.Value = [&tests, dateFormat](int row) { return platform::FormatDateTime(dateFormat, tests[std::size_t(row)]->Created); };
        } else {
            // `q` refers into the static list, which lives as long as the program; `missing` is
            // copied into the function.
            c.Value = [&tests, &q, metric, missing](int row) {
                double v = q.Value(*tests[std::size_t(row)]);
                // A value equal to the float no-value mark counts as missing too.
                if (!HasValue(v) || v == kNoValueF) return missing;
                // Masses are converted only after the missing check, so the mark itself is never
                // converted.
                if (q.Mass) v = MassIn(v, metric);
                // Zero decimals truncates toward zero: 1523.7 prints as 1523.
                return q.Decimals == 0 ? std::to_string(int(v)) : q.Decimals == 2 ? FixedTwo(v) : FixedOne(v);
            };
        }
        columns.push_back(std::move(c));
    }
    return columns;
}
