/*
 * Builds the label/value rows of a test's attribute grid as display text, converting masses and
 * height to pound and feet units when not metric. A fixed block of rows comes first, with
 * impedance, BMI and BMR included only when present. The optional attributes after that block are
 * counted as they are added, and the vector is then padded to the length the grid expects.
 */
#include "analysis/AttributeGrid.h"

#include "analysis/SingleTestStatus.h"
#include "analysis/ViewText.h"
#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/ReferenceLimits.h"
#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

// The factor of the rows added after the original grid; the first rows go
// through KgToLb in single precision.
constexpr double kLbPerKg = 2.202643171806167;

// Weight, fat mass, fat-free mass and total water convert in single precision through KgToLb; a
// missing value goes to OneDecimal unconverted.
std::string Mass(double kg, bool metric) {
    if (metric || !HasValue(kg)) return OneDecimal(kg);
    return OneDecimal(KgToLb(static_cast<float>(kg)));
}

// The masses of the later rows multiply by the double factor directly instead of going through
// KgToLb.
std::string LaterMass(double kg, bool metric) {
    if (metric || !HasValue(kg)) return OneDecimal(kg);
    return OneDecimal(kg * kLbPerKg);
}

std::string HeightText(double cm, bool metric) {
    if (!HasValue(cm)) return kNoValueText;
    if (metric) return GeneralNumber(cm);
    int feet = 0, inches = 0;
    // The centimetres are truncated before conversion, so 180.9 cm converts as 180.
    CmToFeetInches(static_cast<int>(cm), feet, inches);
    return std::to_string(feet) + "' " + std::to_string(inches) + "\"";
}

std::string SexText(const std::string& sex) { return LoadStr(sex == "M" ? 7104 : 7105); }

std::string Ratio(double part, double whole) {
    if (!HasValue(part) || !HasValue(whole) || whole <= 0) return kNoValueText;
    // The quotient is narrowed to float before it is scaled to percent; a whole of zero or below
    // gives the no-value text instead of dividing.
    return OneDecimal(static_cast<float>(part / whole) * 100.0);
}

}  // namespace

std::vector<GridRow> FillAttributeGrid(const CKyrCompleteVavovuTest& t, bool metric) {
    const std::string mass = MassUnit(metric);
    std::vector<GridRow> rows{{LoadStr(7103), LoadStr(7114)}};
    auto add = [&](std::string label, std::string value) { rows.push_back({std::move(label), std::move(value)}); };
    add(LoadStr(7003), IntegerText(t.AgeInTest));
    add(LoadStr(7152), SexText(SexOfPerson(t)));
    add(LoadStr(7106), LoadStr(t.BodyType == 0 ? 7107 : 7108));
    add(LoadStr(7004) + " %", OneDecimal(t.FatPercent));
    if (HasImpedance(t)) add(WithUnit(LoadStr(7153), LoadStr(7150)), IntegerText(t.Impedance));
    if (HasValue(t.BMI)) add(WithUnit(LoadStr(7005), LoadStr(7024)), OneDecimal(t.BMI));
    if (HasValue(t.BMR))
        add(WithUnit(LoadStr(7006), LoadStr(7025)), KcalText(t.BMR));
    add(WithUnit(LoadStr(7007), mass), Mass(t.Weight, metric));
    add(metric ? WithUnit(LoadStr(7008), LoadStr(7028)) : LoadStr(7008), HeightText(t.Height, metric));
    add(WithUnit(LoadStr(7109), mass), Mass(t.FatMass, metric));
    add(WithUnit(LoadStr(7110), mass), Mass(t.FFM, metric));
    add(WithUnit(LoadStr(7011), mass), Mass(t.TBW, metric));
    add(LoadStr(7012) + " [%]",
        OneDecimal(HydrationPercent(static_cast<float>(t.TBW), static_cast<float>(t.Weight))));

    // Each row from here on first grows the grid by one row.
    int grown = 0;
    // An absent attribute adds no row and does not count toward grown.
    auto later = [&](bool present, std::string label, std::string value) {
        if (!present) return;
        ++grown;
        add(std::move(label), std::move(value));
    };
    later(HasValue(t.VisceralScore), LoadStr(7018), IntegerText(t.VisceralScore));
    later(HasValue(t.MetabolicAge), LoadStr(7021), IntegerText(t.MetabolicAge));
    later(HasValue(t.WaistCircum), WithUnit(LoadStr(7013), LoadStr(7028)), OneDecimal(t.WaistCircum));
    later(HasValue(t.HipCircum), WithUnit(LoadStr(7014), LoadStr(7028)), OneDecimal(t.HipCircum));
    later(HasValue(t.BoneMass), WithUnit(LoadStr(7022), mass), LaterMass(t.BoneMass, metric));
    later(HasValue(t.MuscleMass), WithUnit(LoadStr(7177), mass), LaterMass(t.MuscleMass, metric));
    later(HasValue(t.Rohrer), LoadStr(7190), OneDecimal(t.Rohrer));
    later(HasValue(t.ECW), WithUnit(LoadStr(7191), mass), LaterMass(t.ECW, metric));
    later(HasValue(t.ICW), WithUnit(LoadStr(7192), mass), LaterMass(t.ICW, metric));
    later(HasValue(t.ECW) && HasValue(t.TBW), "ECW / TBW [%]", Ratio(t.ECW, t.TBW));

    // Example: a test with BMI but no impedance or BMR, and two later attributes, holds 11 + 1 + 2
    // = 14 rows; resizing to 14 + 2 = 16 appends two empty rows.
    rows.resize(static_cast<size_t>(kAttributeGridStartRows + grown));
    return rows;
}
