/*
 * Builds the browser's CSV-like export of a list of tests. PresenceFlags first scans every test to
 * decide which optional, phase and segment columns exist. The Add… helpers then fill a list of
 * columns, each pairing a header writer with a cell writer that reads one TestRow.
 * BrowserTestsExport numbers the rows and passes columns and rows to WriteExportTable. Because the
 * columns are fixed before any row is written, every line gets the same cells whatever a single
 * test holds.
 */
#include "export/BrowserTestsExport.h"

#include "export/ExportSegments.h"
#include "export/ExportTable.h"
#include "export/SingleTestExport.h"
#include "model/Conversions.h"
#include "platform/StringTable.h"

#include <cmath>

using platform::LoadStr;

namespace {

// Test points into the caller's list and must outlive the export call.
struct TestRow {
    int Position;  // counted from 1
    const CKyrCompleteVavovuTest* Test;
};
using TestColumns = ExportColumns<TestRow>;

// Which optional columns the file has: set when any test of the list has the value.
struct PresenceFlags {
    // All flags start false, so an empty list adds only the fixed columns.
    bool Visceral = false, MetabolicAge = false, Waist = false, MuscleMass = false, ECW = false,
         ICW = false, LegMuscle = false, ArmBalance = false, LegBalance = false, Phase = false,
         Segments = false, Resistances = false;

    // Each flag is an OR over all tests, so one test that has a value is enough to add its column
    // for everyone.
    explicit PresenceFlags(const std::vector<const CKyrCompleteVavovuTest*>& tests) {
        for (const CKyrCompleteVavovuTest* t : tests) {
            Visceral |= HasValue(t->VisceralScore);
            MetabolicAge |= HasValue(t->MetabolicAge);
            Waist |= HasValue(t->WaistCircum);
            MuscleMass |= HasValue(t->MuscleMass);
            ECW |= HasValue(t->ECW);
            ICW |= HasValue(t->ICW);
            LegMuscle |= HasValue(t->LegMuscleScore);
            ArmBalance |= HasValue(t->MuscleMassBalanceA);
            LegBalance |= HasValue(t->MuscleMassBalanceL);
            const CKyrSegmentVavovuTest* trunk = t->TrunkSegment.get();
            // Segments, phases and resistances are judged only from the trunk segment; a test
            // without a trunk adds none of them.
            if (!trunk) continue;
            Segments = true;
            // Needs both a phase record on the trunk and a value in it.
            Phase |= trunk->Phase && HasValue(trunk->Phase->Phase);
            Resistances |= trunk->Resistance != nullptr;
        }
    }
};

// For example, header "Weight" with unit "kg" gives "Weight [kg]".
std::string WithUnit(const std::string& header, const std::string& unit) { return header + " [" + unit + "]"; }

// A column whose cell reads the test alone.
template <class Cell>
void Add(TestColumns& columns, std::string header, Cell cell) {
    // The header string is moved into the label writer, and the cell writer keeps its own copy of
    // `cell`, so both stay valid after Add returns.
    columns.push_back({[header = std::move(header)](ExportText& t) { t.Label(header); },
                       [cell](ExportText& t, const TestRow& row) { cell(t, *row.Test); }, nullptr});
}

// Feet, "' ", inches and '"' from the height cut to whole centimetres.
void HeightFeetInches(ExportText& t, double height) {
    // Missing, non-finite or very large heights are written as plain numbers, which keeps the int
    // cast below within range.
    if (!HasValue(height) || !std::isfinite(height) || std::fabs(height) > 1e6) return t.Number(height);
    int feet = 0, inches = 0;
    // The height is cut, not rounded, to whole centimetres: 175.9 is passed as 175.
    CmToFeetInches(static_cast<int>(height), feet, inches);
    t.Label(std::to_string(feet) + "' " + std::to_string(inches) + "\"");
}

void AddFixedColumns(TestColumns& c, const std::string& mass, bool metric) {
    // The first column is the 1-based row position rather than a value of the test.
    c.push_back({[](ExportText& t) { t.Label("#"); },
                 [](ExportText& t, const TestRow& row) { t.Integer(row.Position); }, nullptr});
    Add(c, LoadStr(7196), [](ExportText& t, const CKyrCompleteVavovuTest& x) {
        // The last name comes before the first name; a test without a person gets an empty cell.
        if (x.Person) t.Text({x.Person->LastName, " ", x.Person->FirstName});
        else t.Empty();
    });
    Add(c, LoadStr(7197), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Text(GroupNameOf(x)); });
    // A birth date nobody entered (0) is no date: a spreadsheet would read 30.12.1899.
    Add(c, LoadStr(7198), [](ExportText& t, const CKyrCompleteVavovuTest& x) {
        if (x.Person && x.Person->DateOfBirth != 0) t.DateTimeMinutes(x.Person->DateOfBirth);
        else t.Empty();
    });
    // The age is written through Number, like the other numeric cells.
    Add(c, LoadStr(7003), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Number(static_cast<double>(x.AgeInTest)); });
    Add(c, LoadStr(7152), [man = LoadStr(7104), woman = LoadStr(7105)](ExportText& t, const CKyrCompleteVavovuTest& x) {
        // Any Gender other than exactly "M", including an empty one, gets the second label.
        t.Label(x.Gender == "M" ? man : woman);
    });
    Add(c, LoadStr(7106), [standard = LoadStr(7107), athletic = LoadStr(7108)](ExportText& t, const CKyrCompleteVavovuTest& x) {
        // Only BodyType 0 gets string 7107; every other value gets 7108.
        t.Label(x.BodyType == 0 ? standard : athletic);
    });
    Add(c, LoadStr(7178), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.DateTimeMinutes(x.Created); });
    Add(c, LoadStr(7199), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Text(x.Supervisor); });
    Add(c, WithUnit(LoadStr(7007), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Mass(x.Weight); });
    // In metric mode the height is a plain number with unit 7028; otherwise it becomes feet and
    // inches and its header has no unit.
    if (metric) Add(c, WithUnit(LoadStr(7008), LoadStr(7028)), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Number(x.Height); });
    else Add(c, LoadStr(7008), [](ExportText& t, const CKyrCompleteVavovuTest& x) { HeightFeetInches(t, x.Height); });
    Add(c, LoadStr(7004) + " %", [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Number(x.FatPercent); });
    Add(c, WithUnit(LoadStr(7109), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Mass(x.FatMass); });
    Add(c, WithUnit(LoadStr(7110), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Mass(x.FFM); });
    Add(c, LoadStr(7005), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.NumberOrEmpty(x.BMI); });
    Add(c, WithUnit(LoadStr(7006), LoadStr(7025)), [](ExportText& t, const CKyrCompleteVavovuTest& x) {
        // A BMR without a value gives an empty cell instead of being passed to Energy.
        if (HasValue(x.BMR)) t.Energy(x.BMR);
        else t.Empty();
    });
    Add(c, WithUnit(LoadStr(7011), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Mass(x.TBW); });
    Add(c, WithUnit(LoadStr(7022), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.MassOrEmpty(x.BoneMass); });
    Add(c, WithUnit(LoadStr(7153), LoadStr(7123)),
        [](ExportText& t, const CKyrCompleteVavovuTest& x) {
            // The impedance is written only when ImpedanceMeasured accepts it; otherwise the cell
            // is empty.
            if (ImpedanceMeasured(x.Impedance)) t.Number(static_cast<double>(x.Impedance));
            else t.Empty();
        });
}

void AddOptionalColumns(TestColumns& c, const PresenceFlags& has, const std::string& mass) {
    // Shared by the int columns that have no own IntegerOrEmpty call, so a missing value gives an
    // empty cell.
    auto number = [](int v, ExportText& t) {
        if (HasValue(v)) t.Number(static_cast<double>(v));
        else t.Empty();
    };
    if (has.Visceral) Add(c, LoadStr(7017), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.IntegerOrEmpty(x.VisceralScore); });
    if (has.MetabolicAge) Add(c, LoadStr(7021), [=](ExportText& t, const CKyrCompleteVavovuTest& x) { number(x.MetabolicAge, t); });
    // Whether the column is added depends on the waist alone, but its cell writes the waist-to-hip
    // ratio.
    if (has.Waist) Add(c, LoadStr(7016), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.Ratio(x.WaistCircum, x.HipCircum); });
    if (has.MuscleMass)
        Add(c, WithUnit(LoadStr(7177), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.MassOrEmpty(x.MuscleMass); });
    if (has.ECW) Add(c, WithUnit(LoadStr(7193), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.MassOrEmpty(x.ECW); });
    if (has.ICW) Add(c, WithUnit(LoadStr(7194), mass), [](ExportText& t, const CKyrCompleteVavovuTest& x) { t.MassOrEmpty(x.ICW); });
    if (has.LegMuscle) Add(c, LoadStr(7220), [=](ExportText& t, const CKyrCompleteVavovuTest& x) { number(x.LegMuscleScore, t); });
    if (has.ArmBalance) Add(c, LoadStr(7222), [=](ExportText& t, const CKyrCompleteVavovuTest& x) { number(x.MuscleMassBalanceA, t); });
    if (has.LegBalance) Add(c, LoadStr(7221), [=](ExportText& t, const CKyrCompleteVavovuTest& x) { number(x.MuscleMassBalanceL, t); });
}

// Torso first, then the limbs in segment order, then both legs; a segment or
// phase record that is missing gives an empty cell.
void AddPhaseColumns(TestColumns& c) {
    // Pointers to the test's segment members let one loop build all six columns.
    static const std::pair<const char*, SegmentPtr CKyrCompleteVavovuTest::*> phases[] = {
        {"Torso Phase Angle", &CKyrCompleteVavovuTest::TrunkSegment},
        {"Right Leg Phase Angle", &CKyrCompleteVavovuTest::RightLegSegment},
        {"Left Leg Phase Angle", &CKyrCompleteVavovuTest::LeftLegSegment},
        {"Right Arm Phase Angle", &CKyrCompleteVavovuTest::RightArmSegment},
        {"Left Arm Phase Angle", &CKyrCompleteVavovuTest::LeftArmSegment},
        {"Both Legs Phase Angle", &CKyrCompleteVavovuTest::BothLegsSegment},
    };
    for (const auto& [header, link] : phases) {
        Add(c, header, [link = link](ExportText& t, const CKyrCompleteVavovuTest& x) {
            const CKyrSegmentVavovuTest* trunk = x.TrunkSegment.get();
            const CKyrSegmentVavovuTest* s = (x.*link).get();
            // A limb's phase is written only when the trunk also has a phase record, so a test
            // with limb phases but no trunk phase gets empty cells throughout.
            if (trunk && trunk->Phase && s && s->Phase) t.Number(s->Phase->Phase);
            else t.Empty();
        });
    }
}

// Five values per segment, in kg in both unit modes, and with the resistances
// flag the twelve impedances (empty without a resistance record).
void AddSegmentColumns(TestColumns& c, bool resistances) {
    using Value = float CKyrSegmentVavovuTest::*;
    // These four values plus the impedance column below make the five per segment.
    static const std::pair<int, Value> values[] = {{7116, &CKyrSegmentVavovuTest::FatPercent},
                                                   {7109, &CKyrSegmentVavovuTest::FatMass},
                                                   {7110, &CKyrSegmentVavovuTest::FFM},
                                                   {7122, &CKyrSegmentVavovuTest::MuscleMass}};
    // The impedance headers are loaded once and shared by all segments.
    const auto impedanceNames = ImpedanceHeaders();
    for (const ExportSegment& segment : kExportSegments) {
        const std::string name = LoadStr(segment.NameId) + " ";
        const auto link = segment.Link;
        for (const auto& [id, value] : values) {
            Add(c, name + LoadStr(id), [link, value = value](ExportText& t, const CKyrCompleteVavovuTest& x) {
                // The test's segment is reached through the member pointer `link`, and the float
                // is read through `value`; a missing segment gives an empty cell.
                if (const auto& s = x.*link) t.Number(s.get()->*value);
                else t.Empty();
            });
        }
        Add(c, name + LoadStr(7153), [link](ExportText& t, const CKyrCompleteVavovuTest& x) {
            if (const auto& s = x.*link) t.Number(static_cast<double>(s->Impedance));
            else t.Empty();
        });
        if (!resistances) continue;
        // One column for each impedance header, each reading value i of the segment's resistance
        // record.
        for (std::size_t i = 0; i < impedanceNames.size(); ++i) {
            Add(c, name + impedanceNames[i], [link, i](ExportText& t, const CKyrCompleteVavovuTest& x) {
                const auto& s = x.*link;
                if (s && s->Resistance) t.Number(ImpedanceValue(*s->Resistance, i));
                else t.Empty();
            });
        }
    }
}

}  // namespace

ExportText BrowserTestsExport(const std::vector<const CKyrCompleteVavovuTest*>& tests, bool metric) {
    // The comma separator is fixed here, and the metric flag is passed to the text format along
    // with it.
    ExportText text({',', metric}, ExportText::CellEnd::Terminated);
    // Presence must be known before any column is added, because the column list depends on it.
    const PresenceFlags has(tests);
    TestColumns columns;
    AddFixedColumns(columns, text.MassUnit(), metric);
    AddOptionalColumns(columns, has, text.MassUnit());
    if (has.Phase) AddPhaseColumns(columns);
    if (has.Segments) AddSegmentColumns(columns, has.Resistances);
    // A rough size guess of eight characters per cell, header line included: 10 tests with 60
    // columns reserve 11 × 60 × 8 = 5280.
    text.Reserve((tests.size() + 1) * columns.size() * 8);
    std::vector<TestRow> rows;
    rows.reserve(tests.size());
    // Positions follow the list's order: the first test is 1, the second 2.
    for (const CKyrCompleteVavovuTest* test : tests) rows.push_back({int(rows.size()) + 1, test});
    WriteExportTable(text, columns, rows);
    return text;
}
