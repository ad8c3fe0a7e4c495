/*
 * Turns keyed result lines into a test. Each model has tables of rows: a two-character key, how to
 * read its value on metric and on imperial lines, and a function that stores it. Parse hands the
 * model's layout to FillAllOrNothing, whose callback ReadKeyed fills a scratch test. ReadKeyed
 * reads every whole-body row in table order. For segmental layouts it then calls ReadSegments,
 * which builds six segments and fills their values, resistances and phases. Those keys are made of
 * a quantity, frequency or phase letter followed by a segment or path letter.
 */
#include "devices/KeyedRecords.h"

#include "devices/TestScratch.h"

#include <array>
#include <memory>
#include <span>

namespace devices {

namespace {

using Test = CKyrCompleteVavovuTest;
using Segment = CKyrSegmentVavovuTest;
using enum ValueKind;

// Stores of the whole-body fields.
void BodyType(Test& t, double v) { t.SetBodyType(v == 0 ? 0 : 1); }
// Only a value of exactly 1 gives "M"; every other value gives "F".
void Gender(Test& t, double v) { t.SetGender(v == 1 ? "M" : "F"); }
void Age(Test& t, double v) { t.SetAgeInTest(ToInt(v)); }
void Height(Test& t, double v) { t.SetHeight(v); }
void ClothesWeight(Test& t, double v) { t.SetClothesWeight(v); }
void Weight(Test& t, double v) { t.SetWeight(v); }
void FatPercent(Test& t, double v) { t.SetFatPercent(v); }
void FatMass(Test& t, double v) { t.SetFatMass(v); }
void FFM(Test& t, double v) { t.SetFFM(v); }
void MuscleMass(Test& t, double v) { t.SetMuscleMass(v); }
// Score values pass through ToInt because their setters take an int; the row decides whether the
// text was read as Int or DecimalTruncated.
void MuscleMassScore(Test& t, double v) { t.SetMuscleMassScore(ToInt(v)); }
void BoneMass(Test& t, double v) { t.SetBoneMass(v); }
void TBW(Test& t, double v) { t.SetTBW(v); }
// This setter takes a float, so the double read from the line is narrowed here.
void TBWPercent(Test& t, double v) { t.SetTBWPercent(static_cast<float>(v)); }
void ICW(Test& t, double v) { t.SetICW(v); }
void ECW(Test& t, double v) { t.SetECW(v); }
void ECWPercent(Test& t, double v) { t.SetECWPercent(static_cast<float>(v)); }
void BMI(Test& t, double v) { t.SetBMI(v); }
void StandardBodyWeight(Test& t, double v) { t.SetStandardBodyWeight(static_cast<float>(v)); }
void Obesity(Test& t, double v) { t.SetObesity(v); }
void StandardFatPercent(Test& t, double v) { t.SetStandardFatPercent(static_cast<float>(v)); }
void StandardMuscleMass(Test& t, double v) { t.SetStandardMuscleMass(static_cast<float>(v)); }
void VisceralScore(Test& t, double v) { t.SetVisceralScore(ToInt(v)); }
void LegMuscleScore(Test& t, double v) { t.SetLegMuscleScore(ToInt(v)); }
void BMR(Test& t, double v) { t.SetBMR(v); }
void BasalMetabolism(Test& t, double v) { t.SetBasalMetabolism(ToInt(v)); }
void MetabolicAge(Test& t, double v) { t.SetMetabolicAge(ToInt(v)); }
void MuscleMassBalanceA(Test& t, double v) { t.SetMuscleMassBalanceA(ToInt(v)); }
void MuscleMassBalanceL(Test& t, double v) { t.SetMuscleMassBalanceL(ToInt(v)); }
void TargetBodyFatPercent(Test& t, double v) { t.SetTargetBodyFatPercent(ToInt(v)); }
void PredictedWeight(Test& t, double v) { t.SetPredictedWeight(static_cast<float>(v)); }
void PredictedFatMass(Test& t, double v) { t.SetPredictedFatMass(static_cast<float>(v)); }
void FatLoseGain(Test& t, double v) { t.SetFatLoseGain(static_cast<float>(v)); }
void Rohrer(Test& t, double v) { t.SetRohrer(ToInt(v)); }
// Both tail impedance keys, "ZF" and "RF", store through this one function; each tail carries only
// one of them.
void Impedance(Test& t, double v) { t.SetImpedance(ToInt(v)); }

// One whole-body key: the key searched in the line, the value kind for metric and for imperial
// lines, and the function that writes the value into the test.
struct KeyRow {
    std::string_view key;
    ValueKind metric;
    ValueKind imperial;
    TestStore store;
};

// The whole-body models, in the order of reading; each adds its own tail.
constexpr KeyRow kWholeBodyKeys[] = {
    {"Bt", Int, Int, BodyType},          {"GE", Int, Int, Gender},
    {"AG", Int, Int, Age},               {"Hm", Decimal, Decimal, Height},
    {"Pt", Decimal, Decimal, ClothesWeight}, {"Wk", Decimal, Decimal, Weight},
    {"FW", Decimal, Decimal, FatPercent}, {"fW", Decimal, Decimal, FatMass},
    {"MW", Decimal, Decimal, FFM},       {"mW", Decimal, Decimal, MuscleMass},
    {"sW", DecimalTruncated, DecimalTruncated, MuscleMassScore},
    {"bW", Decimal, Decimal, BoneMass},  {"wW", Decimal, Decimal, TBW},
    {"MI", Decimal, Decimal, BMI},       {"OV", Decimal, Decimal, Obesity},
    {"IF", Int, Int, VisceralScore},     {"rb", IntAsDecimal, IntAsDecimal, BMR},
    {"rJ", Int, Int, BasalMetabolism},   {"rA", Int, Int, MetabolicAge},
};
constexpr KeyRow kRohrer = {"RO", DecimalTruncated, DecimalTruncated, Rohrer};
constexpr KeyRow kVB620Tail[] = {kRohrer, {"ZF", DecimalTruncated, DecimalTruncated, Impedance}};
constexpr KeyRow kVS440Tail[] = {{"ZF", DecimalTruncated, DecimalTruncated, Impedance}};
// Differs from the VB-620 tail only in reading the impedance from "RF" instead of "ZF".
constexpr KeyRow kVD530Tail[] = {kRohrer, {"RF", DecimalTruncated, DecimalTruncated, Impedance}};

// Stands alone rather than extending kWholeBodyKeys. It adds "wI" and "wO" and has no "rA". It
// reads "Hm", "sW" and "RO" with another kind on imperial lines, where these whole numbers come as
// decimals.
constexpr KeyRow kVM810Keys[] = {
    {"Bt", Int, Int, BodyType},          {"GE", Int, Int, Gender},
    {"AG", Int, Int, Age},               {"Hm", Decimal, IntAsDecimal, Height},
    {"Pt", Decimal, Decimal, ClothesWeight}, {"Wk", Decimal, Decimal, Weight},
    {"FW", Decimal, Decimal, FatPercent}, {"fW", Decimal, Decimal, FatMass},
    {"MW", Decimal, Decimal, FFM},       {"mW", Decimal, Decimal, MuscleMass},
    {"sW", Int, DecimalTruncated, MuscleMassScore},
    {"bW", Decimal, Decimal, BoneMass},  {"wW", Decimal, Decimal, TBW},
    {"wI", Decimal, Decimal, ICW},       {"wO", Decimal, Decimal, ECW},
    {"MI", Decimal, Decimal, BMI},       {"OV", Decimal, Decimal, Obesity},
    {"IF", Int, Int, VisceralScore},     {"rb", IntAsDecimal, IntAsDecimal, BMR},
    {"rJ", Int, Int, BasalMetabolism},   {"RO", Int, DecimalTruncated, Rohrer},
};

// Some keys differ from others only by letter case, such as "wW" for total body water and "ww" for
// its percentage, or "wO" and "wo".
constexpr KeyRow kVM890Keys[] = {
    {"Bt", Int, Int, BodyType},          {"GE", Int, Int, Gender},
    {"AG", Int, Int, Age},               {"Hm", Decimal, Decimal, Height},
    {"Pt", Decimal, Decimal, ClothesWeight}, {"Wk", Decimal, Decimal, Weight},
    {"FW", Decimal, Decimal, FatPercent}, {"fW", Decimal, Decimal, FatMass},
    {"MW", Decimal, Decimal, FFM},       {"mW", Decimal, Decimal, MuscleMass},
    {"sW", Int, Int, MuscleMassScore},   {"bW", Decimal, Decimal, BoneMass},
    {"wW", Decimal, Decimal, TBW},       {"ww", Decimal, Decimal, TBWPercent},
    {"wI", Decimal, Decimal, ICW},       {"wO", Decimal, Decimal, ECW},
    {"wo", Decimal, Decimal, ECWPercent}, {"MI", Decimal, Decimal, BMI},
    {"Sw", Decimal, Decimal, StandardBodyWeight}, {"OV", Decimal, Decimal, Obesity},
    {"Sf", Decimal, Decimal, StandardFatPercent}, {"SM", Decimal, Decimal, StandardMuscleMass},
    {"IF", Int, Int, VisceralScore},     {"LP", Int, Int, LegMuscleScore},
    {"rb", IntAsDecimal, IntAsDecimal, BMR}, {"rJ", Int, Int, BasalMetabolism},
    {"rA", Int, Int, MetabolicAge},      {"BA", Int, Int, MuscleMassBalanceA},
    {"BF", Int, Int, MuscleMassBalanceL}, {"gF", Int, Int, TargetBodyFatPercent},
    {"gW", Decimal, Decimal, PredictedWeight}, {"gf", Decimal, Decimal, PredictedFatMass},
    {"gt", Decimal, Decimal, FatLoseGain},
};

// The segments: the letter of their value keys (none for both legs), the letter
// of their measuring path in the impedance and phase keys, and their Type.
struct SegmentSlot {
    // Appended to a quantity letter of kQuantities, so 'F' and 'L' give "FL"; '\0' marks the slot
    // without value keys.
    char letter;
    // Appended to a frequency letter or to 'p'; it differs from `letter` only for the trunk, whose
    // path is 'H'.
    char path;
    // The index in Segments and the value given to SetType. Index 0 is the right leg, 1 the left
    // leg, 2 the right arm, 3 the left arm, 4 the trunk and 5 both legs.
    int type;
};
// One slot for each Type 0 to 5, so the first loop of ReadSegments fills every entry of Segments.
constexpr SegmentSlot kSegmentSlots[] = {
    {'R', 'R', 0}, {'L', 'L', 1}, {'r', 'r', 2}, {'l', 'l', 3}, {'T', 'H', 4}, {'\0', 'F', 5},
};

struct QuantityRow {
    char letter;
    ValueKind metric;
    ValueKind imperial;
    void (*store)(Segment&, double);
};
// Each row is read for five segments; for example, 'S' and 'R' give "SR", the fat percent score of
// the right leg.
constexpr QuantityRow kQuantities[] = {
    {'F', Decimal, Decimal, [](Segment& s, double v) { s.SetFatPercent(static_cast<float>(v)); }},
    {'f', Decimal, Decimal, [](Segment& s, double v) { s.SetFatMass(static_cast<float>(v)); }},
    {'M', Decimal, Decimal, [](Segment& s, double v) { s.SetFFM(static_cast<float>(v)); }},
    {'m', Decimal, Decimal, [](Segment& s, double v) { s.SetMuscleMass(static_cast<float>(v)); }},
    {'S', Int, DecimalTruncated, [](Segment& s, double v) { s.SetFatPercentScore(ToInt(v)); }},
    {'s', Int, DecimalTruncated, [](Segment& s, double v) { s.SetMuscleMassScore(ToInt(v)); }},
};

struct FrequencyRow {
    char letter;
    // The CKyrResistance member that receives the value; ReadSegments writes through it with ->*,
    // so one loop covers every frequency.
    float CKyrResistance::*value;
};
// For example, "RH" gives r50KHz of path H, the trunk.
constexpr FrequencyRow kFourFrequencies[] = {
    {'G', &CKyrResistance::r5KHz},   {'H', &CKyrResistance::x5KHz},
    {'R', &CKyrResistance::r50KHz},  {'X', &CKyrResistance::x50KHz},
    {'J', &CKyrResistance::r250KHz}, {'K', &CKyrResistance::x250KHz},
    {'L', &CKyrResistance::r500KHz}, {'Q', &CKyrResistance::x500KHz},
};
// The four-frequency set plus 'a'/'c' and 'i'/'j': twelve reads per path, 72 per line.
constexpr FrequencyRow kSixFrequencies[] = {
    {'a', &CKyrResistance::r1KHz},   {'c', &CKyrResistance::x1KHz},
    {'G', &CKyrResistance::r5KHz},   {'H', &CKyrResistance::x5KHz},
    {'R', &CKyrResistance::r50KHz},  {'X', &CKyrResistance::x50KHz},
    {'J', &CKyrResistance::r250KHz}, {'K', &CKyrResistance::x250KHz},
    {'L', &CKyrResistance::r500KHz}, {'Q', &CKyrResistance::x500KHz},
    {'i', &CKyrResistance::r1000KHz}, {'j', &CKyrResistance::x1000KHz},
};
// Each letter names a different segment, so the order of these two lists only sets the visiting
// order and leaves the result unchanged.
constexpr std::string_view kImpedancePaths = "HLRlrF";
constexpr std::string_view kPhasePaths = "HRLrlF";

struct KeyedLayout {
    std::array<std::span<const KeyRow>, 2> keys;  // whole-body keys, read in this order
    std::span<const FrequencyRow> frequencies;    // empty: a whole-body record without segments
    bool phases = false;
};

// The segments of one parse, by Type.
using Segments = std::array<SegmentPtr, 6>;

// Finds the segment of a measuring path by linear search of kSegmentSlots and returns the array
// entry itself.
SegmentPtr& SegmentOfPath(Segments& segments, char path) {
    for (const auto& slot : kSegmentSlots)
        if (slot.path == path) return segments[slot.type];
    return segments[5];  // not reached: the path lists hold known letters only
}

// `owner` comes from FillAllOrNothing and goes to each segment's constructor. Segment values use
// the kind for the line's units; resistance, reactance and phase are always read as Decimal.
void ReadSegments(const KeyedLayout& layout, std::string_view line, ResultUnits units,
                  Test& test, Test* owner) {
    const bool metric = units == ResultUnits::Metric;
    // Set before the segments are built, because each of them copies test.Impedance below.
    test.SetImpedance(1);  // these records carry no whole-body impedance
    Segments segments;
    for (const auto& slot : kSegmentSlots) {
        // A slot's Type is also its index, so each segment sits where SegmentOfPath and the final
        // setters look for it.
        auto& segment = segments[slot.type] = std::make_shared<Segment>(owner);
        segment->SetType(slot.type);
        // The both-legs segment gets no impedance and no quantities, but it still receives a
        // resistance and, for VM-890 layouts, a phase through path 'F'.
        if (!slot.letter) continue;  // both legs: no impedance, no values
        segment->SetImpedance(test.Impedance);
        for (const auto& q : kQuantities) {
            // For example, 'm' and 'l' give "ml", the muscle mass of the segment of Type 3.
            const char key[] = {q.letter, slot.letter};
            q.store(*segment, ReadKeyedValue(line, {key, 2}, metric ? q.metric : q.imperial));
        }
    }
    // Every path gets a resistance object, even when its keys are missing from the line.
    for (const char path : kImpedancePaths) {
        const auto& segment = SegmentOfPath(segments, path);
        auto resistance = std::make_shared<CKyrResistance>();
        resistance->SetSegment(segment.get());
        for (const auto& f : layout.frequencies) {
            const char key[] = {f.letter, path};
            resistance.get()->*f.value = static_cast<float>(ReadKeyedValue(line, {key, 2}, Decimal));
        }
        segment->SetResistance(std::move(resistance));
    }
    // Only the VM-890 layout reads phases: one key per path, such as "pF" for both legs.
    if (layout.phases) {
        for (const char path : kPhasePaths) {
            const auto& segment = SegmentOfPath(segments, path);
            const char key[] = {'p', path};
            const auto phase = static_cast<float>(ReadKeyedValue(line, {key, 2}, Decimal));
            segment->SetPhase(std::make_shared<CKyrPhase>(segment.get(), phase));
        }
    }
    // These index-to-role pairings follow kSegmentSlots.
    test.SetTrunkSegment(segments[4]);
    test.SetLeftLegSegment(segments[1]);
    test.SetRightLegSegment(segments[0]);
    test.SetLeftArmSegment(segments[3]);
    test.SetRightArmSegment(segments[2]);
    test.SetBothLegsSegment(segments[5]);
}

// Returns false only when the line lacks "Wk". Otherwise every key of the layout is stored,
// missing ones included, and the result is true.
bool ReadKeyed(const KeyedLayout& layout, std::string_view line, ResultUnits units, Test& test,
               Test* owner) {
    const auto body = StripLineEnd(line);
    // A plain substring search: "Wk" anywhere in the line counts.
    if (body.find("Wk") == std::string_view::npos) return false;  // no weight: no result line
    for (const auto& table : layout.keys)
        for (const auto& row : table)
            row.store(test, ReadKeyedValue(body, row.key,
                                           units == ResultUnits::Metric ? row.metric : row.imperial));
    // Whole-body layouts have no frequencies and so make no segments.
    if (!layout.frequencies.empty()) ReadSegments(layout, body, units, test, owner);
    return true;
}

// ReadKeyed fills the scratch test and uses the owner that FillAllOrNothing supplies; the bool
// from ReadKeyed is the result.
bool Parse(const KeyedLayout& layout, std::string_view line, ResultUnits units, Test& test) {
    return FillAllOrNothing(test, [&](Test& scratch, Test* owner) {
        return ReadKeyed(layout, line, units, scratch, owner);
    });
}

}  // namespace

// The whole-body parsers fix the units to Metric, so the metric kinds are used; the second span is
// the model's tail.
bool ParseVB620Record(std::string_view line, CKyrCompleteVavovuTest& test) {
    return Parse({{kWholeBodyKeys, kVB620Tail}, {}}, line, ResultUnits::Metric, test);
}

bool ParseVS440Record(std::string_view line, CKyrCompleteVavovuTest& test) {
    return Parse({{kWholeBodyKeys, kVS440Tail}, {}}, line, ResultUnits::Metric, test);
}

bool ParseVD530Record(std::string_view line, CKyrCompleteVavovuTest& test) {
    return Parse({{kWholeBodyKeys, kVD530Tail}, {}}, line, ResultUnits::Metric, test);
}

// Four frequencies and no phases; the caller's units pick each row's metric or imperial kind.
bool ParseVM810Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test) {
    return Parse({{kVM810Keys, {}}, kFourFrequencies}, line, units, test);
}

bool ParseVM890Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test) {
    return Parse({{kVM890Keys, {}}, kSixFrequencies, true}, line, units, test);
}

}  // namespace devices
