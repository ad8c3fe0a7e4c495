/*
 * Lists the test results that the history and comparison exports write as columns, each with its
 * string id, unit, cell writer and an optional no-value test. QuantityHeader builds a column's
 * header cell from the layout's shape. AnyTestHas decides whether an optional column appears at
 * all. WriteQuantity then writes one test's cell, blanking it only where the layout asks for that.
 * The date helpers format date-times and birth dates with the pictures of the text's ExportFormat.
 */
#include "export/ExportQuantities.h"

#include "platform/StringTable.h"

using T = const CKyrCompleteVavovuTest&;

namespace {

// Both overloads compare against the model's no-value mark, which is kNoValueD for doubles and
// kNoValue for ints.
bool NoValue(double v) { return v == kNoValueD; }
bool NoValue(int v) { return v == kNoValue; }

}  // namespace

// The order here is the column order. BMI and BMR have a no-value test but are not optional, so a
// layout that passes testMissing blanks their cell without dropping their column.
const std::vector<ExportQuantity> kExportQuantities = {
    {7004, QuantityUnit::Percent, [](ExportText& x, T t) { x.Number(t.FatPercent); }, nullptr, false},
    {7109, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.FatMass); }, nullptr, false},
    {7110, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.FFM); }, nullptr, false},
    {7007, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.Weight); }, nullptr, false},
    {7005, QuantityUnit::None, [](ExportText& x, T t) { x.Number(t.BMI); }, [](T t) { return NoValue(t.BMI); }, false},
    {7011, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.TBW); }, nullptr, false},
    {7006, QuantityUnit::Kcal, [](ExportText& x, T t) { x.Energy(t.BMR); }, [](T t) { return NoValue(t.BMR); },
     false},
    {7153, QuantityUnit::Ohm,
     [](ExportText& x, T t) {
         // An impedance that is not measured gives an empty cell in every layout, whatever
         // testMissing says.
         if (ImpedanceMeasured(t.Impedance)) x.Number(static_cast<double>(t.Impedance));
         else x.Empty();
     },
     nullptr, false},
    {7017, QuantityUnit::None, [](ExportText& x, T t) { x.Integer(t.VisceralScore); },
     [](T t) { return NoValue(t.VisceralScore); }, true},
    {7021, QuantityUnit::None, [](ExportText& x, T t) { x.Number(static_cast<double>(t.MetabolicAge)); },
     [](T t) { return NoValue(t.MetabolicAge); }, true},
    {7016, QuantityUnit::None, [](ExportText& x, T t) { x.Ratio(t.WaistCircum, t.HipCircum); },
     [](T t) { return NoValue(t.WaistCircum); }, true},
    {7177, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.MuscleMass); },
     [](T t) { return NoValue(t.MuscleMass); }, true},
    {7193, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.ECW); }, [](T t) { return NoValue(t.ECW); }, true},
    {7194, QuantityUnit::Mass, [](ExportText& x, T t) { x.Mass(t.ICW); }, [](T t) { return NoValue(t.ICW); }, true},
};

// None gives the bare name. Percent gives the name with " %" or the bare name and never takes the
// brackets. Every other unit gives name, blank, Open, unit, Close: for example "Fettmasse", "[",
// "kg" and "]" give "Fettmasse [kg]".
std::string QuantityHeader(const ExportQuantity& quantity, const QuantityHeaderShape& shape,
                           const std::string& massUnit) {
    const std::string name = platform::LoadStr(quantity.NameId);
    std::string unit;
    switch (quantity.Unit) {
    case QuantityUnit::None: return name;
    case QuantityUnit::Percent: return shape.PercentSign ? name + " %" : name;
    case QuantityUnit::Mass: unit = massUnit; break;
    case QuantityUnit::Kcal: unit = platform::LoadStr(7025); break;
    case QuantityUnit::Ohm: unit = platform::LoadStr(7123); break;
    }
    return name + " " + shape.Open + unit + shape.Close;
}

// A quantity without a no-value test counts as held as soon as the list has any test. An empty
// list gives false for every quantity.
bool AnyTestHas(const ExportQuantity& quantity, const std::vector<CKyrCompleteVavovuTest*>& tests) {
    for (const CKyrCompleteVavovuTest* test : tests)
        if (!quantity.Missing || !quantity.Missing(*test)) return true;
    return false;
}

void WriteQuantity(ExportText& text, const ExportQuantity& quantity, const CKyrCompleteVavovuTest& test,
                   bool testMissing) {
    // A blank needs all three: the layout asks for it, the quantity has a test, and that test
    // finds no value. Otherwise Write runs, and it may still write an empty cell itself, as the
    // impedance and energy writers do.
    if (testMissing && quantity.Missing && quantity.Missing(test)) text.Empty();
    else quantity.Write(text, test);
}

std::string ExportDateTimeText(const ExportFormat& format, platform::TDateTime value) {
    return platform::DateTimeText(value, format.DatePicture, format.TimePicture);
}

std::string ExportBirthDateText(const ExportFormat& format, platform::TDateTime value) {
    // Only the exact value 0 counts as unentered; any other date is formatted with the date
    // picture alone.
    return value == 0 ? std::string() : platform::FormatDateTime(format.DatePicture, value);
}

// The pictures come from the text's own format, so the cell follows the regional settings it was
// built with.
void WriteDateTime(ExportText& text, platform::TDateTime value) { text.Text(ExportDateTimeText(text.Format(), value)); }
