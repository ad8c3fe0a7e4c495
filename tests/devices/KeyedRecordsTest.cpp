/*
 * Tests the keyed result-record parsers. Lines are built with KeyedLine from key and value pairs,
 * parsed into a PreparedTest through ParseResultRecord or a per-record parser, and checked field
 * by field. Whole-body records (VB620, VS440, VD530) and segmental records (VM810, VM890) are
 * covered. The tests check which model name maps to which record, which fields keep their prepared
 * value when a key is missing, how unreadable numbers become 1, and where the imperial parsers
 * read values differently. The kSegments and kPaths tables feed both the line builder
 * SegmentalItems and the checker ExpectSegments, so one table drives input and expectation.
 */
#include "ResultLineSupport.h"
#include "devices/KeyedRecords.h"
#include "devices/ResultRecords.h"

#include <charconv>

using namespace devices;

namespace {

// std::to_chars without a format gives the shortest text that reads back as the same double, e.g.
// 18.1 gives "18.1"; a parsed float then matches static_cast<float>(18.1) exactly.
std::string Text(double v) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return {buffer, end};
}

// ---- whole-body records ------------------------------------------------------------

const KeyedItems kWholeBodyItems = {
    {"Bt", "0"},    {"GE", "1"},     {"AG", "35"},    {"Hm", "175.0"}, {"Pt", "1.5"},
    {"Wk", "70.5"}, {"FW", "20.1"},  {"fW", "14.2"},  {"MW", "56.3"},  {"mW", "53.4"},
    {"sW", "5"},    {"bW", "2.9"},   {"wW", "41.2"},  {"MI", "23.0"},  {"OV", "5.2"},
    {"IF", "7"},    {"rb", "6900"},  {"rJ", "1650"},  {"rA", "30"},    {"RO", "13.1"},
    {"ZF", "500"},  {"RF", "480"},
};

// The VB-620 filter cuts the LF off, so its lines end with the CR.
const std::string kWholeBodyLine = KeyedLine(kWholeBodyItems, "VB-620", "\r");

// One VB-620 line is parsed as every model's record. Rohrer and impedance differ by record: VS440
// leaves Rohrer at the prepared 11, and VD530's impedance is 480, the value of RF, not ZF's 500.
TEST(WholeBodyRecords, EveryModelReadsItsKeys) {
    const struct {
        const char* model;
        ResultRecord record;
        int impedance;
        int rohrer;  // PreparedTest has 11
    } models[] = {
        {"VB-620", ResultRecord::VB620, 500, 13},   {"VS-430", ResultRecord::VB620, 500, 13},
        {"VS-440", ResultRecord::VS440, 500, 11},   {"VD-530MF", ResultRecord::VD530, 480, 13},
        {"VD-560", ResultRecord::VD530, 480, 13},
    };
    for (const auto& m : models) {
        ASSERT_EQ(ResultRecordOfModel(m.model), m.record) << m.model;
        // Holds the metric fingerprint so the imperial parse in the same model's iteration can be
        // compared with it.
        std::string metric;
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            auto t = PreparedTest();
            ASSERT_TRUE(ParseResultRecord(m.record, kWholeBodyLine, units, t)) << m.model;
            EXPECT_EQ(t.BodyType, 0);
            EXPECT_EQ(t.Gender, "M");
            EXPECT_EQ(t.AgeInTest, 35);
            EXPECT_EQ(t.Height, 175.0);
            EXPECT_EQ(t.ClothesWeight, 1.5);
            EXPECT_EQ(t.Weight, 70.5);
            EXPECT_EQ(t.FatPercent, 20.1);
            EXPECT_EQ(t.FatMass, 14.2);
            EXPECT_EQ(t.FFM, 56.3);
            EXPECT_EQ(t.MuscleMass, 53.4);
            EXPECT_EQ(t.MuscleMassScore, 5);
            EXPECT_EQ(t.BoneMass, 2.9);
            EXPECT_EQ(t.TBW, 41.2);
            EXPECT_EQ(t.BMI, 23.0);
            EXPECT_EQ(t.Obesity, 5.2);
            EXPECT_EQ(t.VisceralScore, 7);
            EXPECT_EQ(t.BMR, 6900.0);
            EXPECT_EQ(t.BasalMetabolism, 1650);
            EXPECT_EQ(t.MetabolicAge, 30);
            // The model name is streamed so that a failure names the row.
            EXPECT_EQ(t.Rohrer, m.rohrer) << m.model;
            EXPECT_EQ(t.Impedance, m.impedance) << m.model;
            // Not in these records: kept.
            EXPECT_EQ(t.Hydration, 1.0);
            EXPECT_EQ(t.WaistCircum, 80.0);
            EXPECT_EQ(t.ICW, -999.0);
            // None of the whole-body records create segments, so all six slots, including both
            // legs at 5, stay null.
            for (int type = 0; type < 6; ++type) EXPECT_EQ(t.SegmentOfType(type), nullptr);
            // No unit conversion: both parsers give the same test.
            if (units == ResultUnits::Metric)
                metric = Fingerprint(t);
            else
                EXPECT_EQ(Fingerprint(t), metric) << m.model;
        }
    }
}

// Only Wk is present. BodyType and Gender fall to 1 and "F", every other read field becomes -999,
// and Hydration, which these records never read, keeps its prepared 1.0.
TEST(WholeBodyRecords, MissingKeysGiveNoValuesAndTheirRules) {
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVB620Record(KeyedLine({{"Wk", "70.2"}}, "VB-620"), t));
    EXPECT_EQ(t.Weight, 70.2);
    EXPECT_EQ(t.BodyType, 1);     // no "Bt"
    EXPECT_EQ(t.Gender, "F");     // no "GE"
    EXPECT_EQ(t.Height, -999.0);  // the dialog's height is overwritten
    EXPECT_EQ(t.ClothesWeight, -999.0);
    EXPECT_EQ(t.AgeInTest, -999);
    EXPECT_EQ(t.FatPercent, -999.0);
    EXPECT_EQ(t.MuscleMassScore, -999);
    EXPECT_EQ(t.BMR, -999.0);
    EXPECT_EQ(t.Rohrer, -999);
    EXPECT_EQ(t.Impedance, -999);
    EXPECT_EQ(t.Hydration, 1.0);
}

// Each case adds Wk so the line is accepted, then checks one rule. Bt other than 0 gives 1, and a
// GE other than 2 gives "M". sW and ZF drop their decimals (5.9 to 5, -2.5 to -2, 500.7 to 500),
// while rb, AG, an empty RO and a non-number Hm give the marker 1.
TEST(WholeBodyRecords, ValueRules) {
    struct Case {
        KeyedItems items;
        // A captureless generic lambda converts to this pointer, with auto deduced as
        // CKyrCompleteVavovuTest.
        void (*check)(const CKyrCompleteVavovuTest&);
    };
    const Case cases[] = {
        {{{"Bt", "0"}}, [](const auto& t) { EXPECT_EQ(t.BodyType, 0); }},
        {{{"Bt", "2"}}, [](const auto& t) { EXPECT_EQ(t.BodyType, 1); }},
        {{{"Bt", "x"}}, [](const auto& t) { EXPECT_EQ(t.BodyType, 1); }},
        {{{"GE", "x"}}, [](const auto& t) { EXPECT_EQ(t.Gender, "M"); }},  // unreadable: 1
        {{{"GE", "2"}}, [](const auto& t) { EXPECT_EQ(t.Gender, "F"); }},
        {{{"sW", "5.9"}}, [](const auto& t) { EXPECT_EQ(t.MuscleMassScore, 5); }},
        {{{"sW", "-2.5"}}, [](const auto& t) { EXPECT_EQ(t.MuscleMassScore, -2); }},
        {{{"rb", "6500.5"}}, [](const auto& t) { EXPECT_EQ(t.BMR, 1.0); }},
        {{{"ZF", "500.7"}}, [](const auto& t) { EXPECT_EQ(t.Impedance, 500); }},
        {{{"Hm", "abc"}}, [](const auto& t) { EXPECT_EQ(t.Height, 1.0); }},
        {{{"AG", "35.5"}}, [](const auto& t) { EXPECT_EQ(t.AgeInTest, 1); }},
        {{{"RO", ""}}, [](const auto& t) { EXPECT_EQ(t.Rohrer, 1); }},
    };
    for (const auto& c : cases) {
        auto items = c.items;
        items.push_back({"Wk", "70.2"});
        auto t = PreparedTest();
        // Streams the case's first key so the failing rule is named.
        ASSERT_TRUE(ParseVB620Record(KeyedLine(items, "VB-620"), t)) << c.items[0].first;
        c.check(t);
    }
    // The character after a key is skipped whatever it is.
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVB620Record("{Wk;70.2,ZF,500,\r", t));
    EXPECT_EQ(t.Weight, 70.2);
    EXPECT_EQ(t.Impedance, 500);
}

// ---- segmental records -------------------------------------------------------------

struct SegmentRow {
    // Segment letter; the segment's six keys are F, f, M, m, S and s followed by it, e.g. FR and
    // sR for 'R'.
    char letter;
    // Index into SegmentOfType; only 0 to 4 appear, and both legs (5) has no row.
    int type;
    double fat, fatMass, ffm, muscle;
    int fatScore, muscleScore;
};
// Five segments with distinct values, including zero and negative scores, so a value read into the
// wrong segment or with its sign lost shows up.
const SegmentRow kSegments[] = {
    {'R', 0, 18.1, 2.1, 9.5, 8.9, 2, 3},      {'L', 1, 18.3, 2.2, 9.6, 9.0, 1, -1},
    {'r', 2, 22.1, 0.8, 2.9, 2.7, 0, 1},      {'l', 3, 22.4, 0.9, 3.0, 2.8, -1, 2},
    {'T', 4, 21.0, 7.3, 27.4, 26.0, -2, 4},
};

// Resistance and reactance at 1, 5, 50, 250, 500 and 1000 kHz, and the phase angle.
struct PathRow {
    // Path letter that follows the frequency letter, e.g. 'a' then 'H' makes aH, the trunk
    // resistance at 1 kHz.
    char path;
    // Segment type whose resistance record receives this path; H is the trunk (4) and F both legs
    // (5).
    int type;
    double r[6];
    double x[6];
    double phase;
};
const PathRow kPaths[] = {
    {'H', 4, {27.9, 26.1, 22.5, 20.3, 19.8, 19.2}, {2.1, 2.6, 2.9, 2.2, 1.9, 1.6}, 6.9},
    {'L', 1, {301.2, 292.4, 262.8, 242.0, 236.1, 230.7}, {14.3, 21.5, 30.1, 24.6, 21.8, 19.9}, 6.5},
    {'R', 0, {298.6, 290.1, 260.4, 240.2, 234.5, 229.3}, {14.0, 21.2, 29.8, 24.3, 21.6, 19.7}, 6.6},
    {'l', 3, {335.7, 326.0, 297.3, 276.9, 270.8, 265.1}, {15.2, 23.0, 32.4, 26.1, 23.0, 21.1}, 6.2},
    {'r', 2, {330.4, 321.8, 293.0, 273.1, 267.2, 261.6}, {15.0, 22.7, 32.0, 25.8, 22.8, 20.9}, 6.3},
    {'F', 5, {599.8, 582.5, 523.2, 482.2, 470.6, 460.0}, {28.3, 42.7, 59.9, 48.9, 43.4, 39.6}, 6.5},
};
// Index f picks frequency f: kResistanceLetters[2] is 'R', which with path 'F' makes RF, the
// both-legs resistance at 50 kHz.
constexpr char kResistanceLetters[] = "aGRJLi";  // 1, 5, 50, 250, 500, 1000 kHz
constexpr char kReactanceLetters[] = "cHXKQj";

// VM890 whole-body keys, including several that kVM810WholeBody lacks, such as ww, wo, Sw, Sf, SM,
// LP, BA, BF and the g keys.
const KeyedItems kVM890WholeBody = {
    {"Bt", "0"},     {"GE", "1"},     {"AG", "35"},    {"Hm", "175.5"}, {"Pt", "1.5"},
    {"Wk", "70.5"},  {"FW", "20.1"},  {"fW", "14.2"},  {"MW", "56.3"},  {"mW", "53.4"},
    {"sW", "2"},     {"bW", "2.9"},   {"wW", "41.2"},  {"ww", "58.4"},  {"wI", "25.1"},
    {"wO", "16.1"},  {"wo", "39.1"},  {"MI", "22.9"},  {"Sw", "67.4"},  {"OV", "4.6"},
    {"Sf", "18.0"},  {"SM", "52.0"},  {"IF", "7"},     {"LP", "95"},    {"rb", "6900"},
    {"rJ", "1650"},  {"rA", "30"},    {"BA", "1"},     {"BF", "-1"},    {"gF", "18"},
    {"gW", "68.3"},  {"gf", "12.3"},  {"gt", "-1.9"},  {"RO", "13"},    {"ZF", "500"},
};

// Every value differs from kVM890WholeBody (female, age 42, negative scores), so neither record's
// test can pass on values the other set shares.
const KeyedItems kVM810WholeBody = {
    {"Bt", "1"},    {"GE", "2"},    {"AG", "42"},   {"Hm", "168"},  {"Pt", "0.5"},
    {"Wk", "61.2"}, {"FW", "27.3"}, {"fW", "16.7"}, {"MW", "44.5"}, {"mW", "42.1"},
    {"sW", "-1"},   {"bW", "2.4"},  {"wW", "32.6"}, {"wI", "19.8"}, {"wO", "12.8"},
    {"MI", "21.7"}, {"OV", "-1.3"}, {"IF", "5"},    {"rb", "5400"}, {"rJ", "1290"},
    {"RO", "13"},   {"rA", "50"},   {"ZF", "480"},
};

// FourFrequencies leaves out 1 kHz, 1000 kHz and the phases; SixFrequenciesAndPhases writes all of
// them.
enum class Extent { FourFrequencies, SixFrequenciesAndPhases };

// Appends to the whole-body items six keys per segment, then resistance and reactance per path and
// frequency, then phases. For example, segment 'R' adds FR=18.1, and path 'H' at index 1 adds
// GH=26.1 and HH=2.6.
KeyedItems SegmentalItems(KeyedItems items, Extent extent) {
    for (const auto& s : kSegments) {
        const std::string seg(1, s.letter);
        items.insert(items.end(), {{"F" + seg, Text(s.fat)}, {"f" + seg, Text(s.fatMass)},
                                   {"M" + seg, Text(s.ffm)}, {"m" + seg, Text(s.muscle)},
                                   {"S" + seg, std::to_string(s.fatScore)},
                                   {"s" + seg, std::to_string(s.muscleScore)}});
    }
    for (const auto& p : kPaths) {
        for (int f = 0; f < 6; ++f) {
            // Indices 0 and 5 are 1 kHz and 1000 kHz; ExpectSegments expects -999 there for this
            // extent.
            if (extent == Extent::FourFrequencies && (f == 0 || f == 5)) continue;
            items.push_back({{kResistanceLetters[f], p.path}, Text(p.r[f])});
            items.push_back({{kReactanceLetters[f], p.path}, Text(p.x[f])});
        }
    }
    if (extent == Extent::SixFrequenciesAndPhases)
        for (const auto& p : kPaths) items.push_back({{'p', p.path}, Text(p.phase)});
    return items;
}

// Compares each kSegments row with its segment and each kPaths row with its resistance record and
// phase. It expects -999 wherever the extent left a frequency out, and -999 composition fields for
// both legs.
void ExpectSegments(const CKyrCompleteVavovuTest& t, Extent extent) {
    EXPECT_EQ(t.Impedance, 1);  // no whole-body impedance in these records
    for (const auto& s : kSegments) {
        const auto& seg = t.SegmentOfType(s.type);
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->Type, s.type);
        // Each created segment carries its test's ID.
        EXPECT_EQ(seg->TestID, t.ID);
        EXPECT_EQ(seg->Impedance, 1);
        // Segment fields are float, so the expected double is narrowed the same way before the
        // exact comparison.
        EXPECT_EQ(seg->FatPercent, static_cast<float>(s.fat)) << s.letter;
        EXPECT_EQ(seg->FatMass, static_cast<float>(s.fatMass)) << s.letter;
        EXPECT_EQ(seg->FFM, static_cast<float>(s.ffm)) << s.letter;
        EXPECT_EQ(seg->MuscleMass, static_cast<float>(s.muscle)) << s.letter;
        EXPECT_EQ(seg->FatPercentScore, s.fatScore) << s.letter;
        EXPECT_EQ(seg->MuscleMassScore, s.muscleScore) << s.letter;
    }
    // Both legs has no kSegments row; only its resistances come from the line, so its composition
    // fields stay -999.
    const auto& both = t.BothLegsSegment;
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Type, 5);
    EXPECT_EQ(both->Impedance, -999);
    EXPECT_EQ(both->FatPercent, -999.0f);
    EXPECT_EQ(both->MuscleMass, -999.0f);
    EXPECT_EQ(both->FatPercentScore, -999);

    const bool six = extent == Extent::SixFrequenciesAndPhases;
    for (const auto& p : kPaths) {
        const auto& seg = t.SegmentOfType(p.type);
        ASSERT_NE(seg->Resistance, nullptr) << p.path;
        const auto& r = *seg->Resistance;
        // The resistance record points back to the segment that owns it.
        EXPECT_EQ(r.Segment, seg.get());
        const float got_r[] = {r.r1KHz, r.r5KHz, r.r50KHz, r.r250KHz, r.r500KHz, r.r1000KHz};
        const float got_x[] = {r.x1KHz, r.x5KHz, r.x50KHz, r.x250KHz, r.x500KHz, r.x1000KHz};
        for (int f = 0; f < 6; ++f) {
            // With four frequencies, only indices 1 to 4 (5, 50, 250 and 500 kHz) are in the line.
            const bool measured = six || (f != 0 && f != 5);
            EXPECT_EQ(got_r[f], measured ? static_cast<float>(p.r[f]) : -999.0f) << p.path << f;
            EXPECT_EQ(got_x[f], measured ? static_cast<float>(p.x[f]) : -999.0f) << p.path << f;
        }
        if (six) {
            ASSERT_NE(seg->Phase, nullptr) << p.path;
            EXPECT_EQ(seg->Phase->Phase, static_cast<float>(p.phase)) << p.path;
            EXPECT_EQ(seg->Phase->Segment, seg.get());
        } else {
            EXPECT_EQ(seg->Phase, nullptr);
        }
    }
}

// The same line is parsed for four model names in both units, and all eight results must agree
// apart from segment addresses.
TEST(VM890Record, EveryModelOfTheFamilyReadsTheSameTest) {
    const auto line = KeyedLine(SegmentalItems(kVM890WholeBody, Extent::SixFrequenciesAndPhases));
    std::string first;
    for (const char* model : {"VM-890", "VM-890MF-PLUS", "VM-870", "VM-850"}) {
        ASSERT_EQ(ResultRecordOfModel(model), ResultRecord::VM890);
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            auto t = PreparedTest();
            ASSERT_TRUE(ParseResultRecord(ResultRecord::VM890, line, units, t)) << model;
            EXPECT_EQ(t.BodyType, 0);
            EXPECT_EQ(t.Gender, "M");
            EXPECT_EQ(t.AgeInTest, 35);
            EXPECT_EQ(t.Height, 175.5);
            EXPECT_EQ(t.ClothesWeight, 1.5);
            EXPECT_EQ(t.Weight, 70.5);
            EXPECT_EQ(t.FatPercent, 20.1);
            EXPECT_EQ(t.FatMass, 14.2);
            EXPECT_EQ(t.FFM, 56.3);
            EXPECT_EQ(t.MuscleMass, 53.4);
            EXPECT_EQ(t.MuscleMassScore, 2);
            EXPECT_EQ(t.BoneMass, 2.9);
            EXPECT_EQ(t.TBW, 41.2);
            EXPECT_EQ(t.TBWPercent, 58.4f);
            EXPECT_EQ(t.ICW, 25.1);
            EXPECT_EQ(t.ECW, 16.1);
            EXPECT_EQ(t.ECWPercent, 39.1f);
            EXPECT_EQ(t.BMI, 22.9);
            EXPECT_EQ(t.StandardBodyWeight, 67.4f);
            EXPECT_EQ(t.Obesity, 4.6);
            EXPECT_EQ(t.StandardFatPercent, 18.0f);
            EXPECT_EQ(t.StandardMuscleMass, 52.0f);
            EXPECT_EQ(t.VisceralScore, 7);
            EXPECT_EQ(t.LegMuscleScore, 95);
            EXPECT_EQ(t.BMR, 6900.0);
            EXPECT_EQ(t.BasalMetabolism, 1650);
            EXPECT_EQ(t.MetabolicAge, 30);
            EXPECT_EQ(t.MuscleMassBalanceA, 1);
            EXPECT_EQ(t.MuscleMassBalanceL, -1);
            EXPECT_EQ(t.TargetBodyFatPercent, 18);
            EXPECT_EQ(t.PredictedWeight, 68.3f);
            EXPECT_EQ(t.PredictedFatMass, 12.3f);
            EXPECT_EQ(t.FatLoseGain, -1.9f);
            // Not read from this record: kept.
            EXPECT_EQ(t.Rohrer, 11);
            EXPECT_EQ(t.Hydration, 1.0);
            EXPECT_EQ(t.WaistCircum, 80.0);
            EXPECT_EQ(t.HipCircum, 95.0);
            ExpectSegments(t, Extent::SixFrequenciesAndPhases);

            auto print = Fingerprint(t);
            print.erase(print.find("|seg"));  // segment addresses differ from parse to parse
            // first is set by the first parse only; every later parse is compared with it.
            if (first.empty()) first = print;
            EXPECT_EQ(print, first) << model;
        }
    }
}

TEST(VM810Record, ReadsWholeBodySegmentsAndFourFrequencies) {
    const auto line = KeyedLine(SegmentalItems(kVM810WholeBody, Extent::FourFrequencies), "VM-810MF");
    for (const char* model : {"VM-810MF", "VM-810ST"}) {
        ASSERT_EQ(ResultRecordOfModel(model), ResultRecord::VM810);
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            auto t = PreparedTest();
            ASSERT_TRUE(ParseResultRecord(ResultRecord::VM810, line, units, t)) << model;
            EXPECT_EQ(t.BodyType, 1);
            EXPECT_EQ(t.Gender, "F");
            EXPECT_EQ(t.AgeInTest, 42);
            EXPECT_EQ(t.Height, 168.0);
            EXPECT_EQ(t.ClothesWeight, 0.5);
            EXPECT_EQ(t.Weight, 61.2);
            EXPECT_EQ(t.FatPercent, 27.3);
            EXPECT_EQ(t.FatMass, 16.7);
            EXPECT_EQ(t.FFM, 44.5);
            EXPECT_EQ(t.MuscleMass, 42.1);
            EXPECT_EQ(t.MuscleMassScore, -1);
            EXPECT_EQ(t.BoneMass, 2.4);
            EXPECT_EQ(t.TBW, 32.6);
            EXPECT_EQ(t.ICW, 19.8);
            EXPECT_EQ(t.ECW, 12.8);
            EXPECT_EQ(t.BMI, 21.7);
            EXPECT_EQ(t.Obesity, -1.3);
            EXPECT_EQ(t.VisceralScore, 5);
            EXPECT_EQ(t.BMR, 5400.0);
            EXPECT_EQ(t.BasalMetabolism, 1290);
            EXPECT_EQ(t.Rohrer, 13);
            EXPECT_EQ(t.MetabolicAge, 44);  // no "rA" in this record: kept
            EXPECT_EQ(t.TBWPercent, -999.0f);
            ExpectSegments(t, Extent::FourFrequencies);
        }
    }
}

// The same VM810 line is parsed in both units. Weight is read alike in both, but imperial turns
// Height 170.5 into the marker 1. sW, RO, SL and sT drop their decimals under imperial (3.0 to 3,
// 13.9 to 13, -2.5 to -2), while metric gives 1 for each.
TEST(VM810Record, ImperialReadsSomeWholeNumbersAsDecimals) {
    const auto line = KeyedLine({{"Wk", "150.0"}, {"Hm", "170.5"}, {"sW", "3.0"}, {"RO", "13.9"},
                                 {"SL", "3.0"}, {"sT", "-2.5"}},
                                "VM-810ST");
    auto metric = PreparedTest();
    auto imperial = PreparedTest();
    ASSERT_TRUE(ParseVM810Record(line, ResultUnits::Metric, metric));
    ASSERT_TRUE(ParseVM810Record(line, ResultUnits::Imperial, imperial));
    EXPECT_EQ(metric.Weight, 150.0);  // no unit conversion in either
    EXPECT_EQ(imperial.Weight, 150.0);
    EXPECT_EQ(metric.Height, 170.5);
    EXPECT_EQ(imperial.Height, 1.0);  // a whole number there
    EXPECT_EQ(metric.MuscleMassScore, 1);
    EXPECT_EQ(imperial.MuscleMassScore, 3);
    EXPECT_EQ(metric.Rohrer, 1);
    EXPECT_EQ(imperial.Rohrer, 13);
    EXPECT_EQ(metric.LeftLegSegment->FatPercentScore, 1);
    EXPECT_EQ(imperial.LeftLegSegment->FatPercentScore, 3);
    EXPECT_EQ(metric.TrunkSegment->MuscleMassScore, 1);
    EXPECT_EQ(imperial.TrunkSegment->MuscleMassScore, -2);

    auto whole = PreparedTest();
    // A whole-number height is read normally by the imperial parser.
    ASSERT_TRUE(ParseVM810Record(KeyedLine({{"Wk", "150.0"}, {"Hm", "170"}}), ResultUnits::Imperial, whole));
    EXPECT_EQ(whole.Height, 170.0);
}

// sW gives the marker 1 for "3.0" in both units. Only the segment scores drop their decimals under
// imperial: SR 3.0 gives 3 and sl 2.7 gives 2. The trunk's fat score key is absent, so it stays
// -999.
TEST(VM890Record, ImperialTruncatesOnlyTheSegmentScores) {
    const auto line = KeyedLine({{"Wk", "150.0"}, {"sW", "3.0"}, {"SR", "3.0"}, {"sl", "2.7"}});
    auto metric = PreparedTest();
    auto imperial = PreparedTest();
    ASSERT_TRUE(ParseVM890Record(line, ResultUnits::Metric, metric));
    ASSERT_TRUE(ParseVM890Record(line, ResultUnits::Imperial, imperial));
    EXPECT_EQ(metric.MuscleMassScore, 1);
    EXPECT_EQ(imperial.MuscleMassScore, 1);  // an int in both
    EXPECT_EQ(metric.RightLegSegment->FatPercentScore, 1);
    EXPECT_EQ(imperial.RightLegSegment->FatPercentScore, 3);
    EXPECT_EQ(imperial.LeftArmSegment->MuscleMassScore, 2);
    EXPECT_EQ(imperial.TrunkSegment->FatPercentScore, -999);
}

TEST(SegmentalRecords, EachSegmentIsReadWithItsOwnLetters) {
    // "RF" is the both-legs resistance at 50 kHz, not a whole-body impedance.
    const auto line = KeyedLine({{"Wk", "70.0"}, {"ML", "20.1"}, {"MR", "25.3"}, {"RF", "523.2"},
                                 {"ZF", "500"}, {"RH", "22.5"}});
    // Both segmental records are run with the same line, in both units.
    for (const auto record : {ResultRecord::VM810, ResultRecord::VM890}) {
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            auto t = PreparedTest();
            ASSERT_TRUE(ParseResultRecord(record, line, units, t));
            EXPECT_EQ(t.LeftLegSegment->FFM, 20.1f);
            EXPECT_EQ(t.RightLegSegment->FFM, 25.3f);
            EXPECT_EQ(t.BothLegsSegment->Resistance->r50KHz, 523.2f);
            EXPECT_EQ(t.TrunkSegment->Resistance->r50KHz, 22.5f);  // the trunk's path is "H"
            EXPECT_EQ(t.Impedance, 1);
        }
    }
}

// Only Wk is present, yet each of the six segments still gets a resistance record filled with
// -999, and VM890 also gets a phase of -999.
TEST(SegmentalRecords, MissingImpedanceAndPhaseKeysStillGiveRecords) {
    const auto line = KeyedLine({{"Wk", "70.0"}});
    for (const auto record : {ResultRecord::VM810, ResultRecord::VM890}) {
        auto t = PreparedTest();
        ASSERT_TRUE(ParseResultRecord(record, line, ResultUnits::Metric, t));
        for (int type = 0; type < 6; ++type) {
            const auto& seg = t.SegmentOfType(type);
            ASSERT_NE(seg, nullptr);
            ASSERT_NE(seg->Resistance, nullptr);
            float r[6], x[6];
            seg->Resistance->GetResistances(r[0], r[1], r[2], r[3], r[4], r[5]);
            seg->Resistance->GetReactances(x[0], x[1], x[2], x[3], x[4], x[5]);
            for (int f = 0; f < 6; ++f) {
                EXPECT_EQ(r[f], -999.0f);
                EXPECT_EQ(x[f], -999.0f);
            }
            EXPECT_EQ(seg->FatPercent, -999.0f);
            EXPECT_EQ(seg->FatPercentScore, -999);
            if (record == ResultRecord::VM890) {
                ASSERT_NE(seg->Phase, nullptr);
                EXPECT_EQ(seg->Phase->Phase, -999.0f);
            }
        }
    }
}

// Six segments are installed before parsing. Afterwards every slot is filled, and BothLegsSegment
// is a different object from the old one.
TEST(SegmentalRecords, NewSegmentsReplaceAllSixOldOnes) {
    auto t = PreparedTest();
    for (int type = 0; type < 6; ++type) {
        auto seg = std::make_shared<CKyrSegmentVavovuTest>(&t);
        seg->SetType(type);
        t.SetSegmentOfType(type, seg);
    }
    const auto old = t.BothLegsSegment;
    ASSERT_TRUE(ParseVM890Record(KeyedLine({{"Wk", "70.0"}}), ResultUnits::Metric, t));
    for (int type = 0; type < 6; ++type) EXPECT_NE(t.SegmentOfType(type), nullptr);
    EXPECT_NE(t.BothLegsSegment, old);
}

// ---- lines that are no result ------------------------------------------------------

TEST(KeyedRecords, LinesWithoutWeightAreRejectedAndChangeNothing) {
    // The lines include empty text, "NULL", short command-like lines, a weight printout, keyed
    // lines without Wk, a lowercase wk key and non-text bytes.
    const std::string bad[] = {
        "", "\r\n", "NULL", "ZI3\n", "ZI8\r\n", "  65.2 kg\n", "{0,16,~0,1,CS,00\r\n",
        KeyedLine({{"Bt", "0"}, {"GE", "1"}, {"Hm", "175.0"}, {"FW", "20.1"}}),
        KeyedLine({{"wk", "70.0"}}),  // keys are case-significant
        "\x7f\xff{\0,,,,\r\n",
    };
    // Every record kind must reject every line.
    for (const auto record : {ResultRecord::VB620, ResultRecord::VS440, ResultRecord::VD530,
                              ResultRecord::VM810, ResultRecord::VM890}) {
        for (const auto& line : bad) {
            auto t = PreparedTest();
            // A trunk segment set beforehand checks that a rejected line also leaves the segment
            // pointers alone.
            auto seg = std::make_shared<CKyrSegmentVavovuTest>(&t);
            t.SetTrunkSegment(seg);
            const auto before = Fingerprint(t);
            EXPECT_FALSE(ParseResultRecord(record, line, ResultUnits::Metric, t)) << line;
            EXPECT_EQ(Fingerprint(t), before) << line;
            EXPECT_EQ(t.TrunkSegment, seg);
        }
    }
}

// A letter O in place of a zero, dashes, empty text and a comma decimal each give 1 in its field,
// and the line is still accepted because Wk is present.
TEST(KeyedRecords, NonNumericValuesAreTheMarkerOneNotARejection) {
    const auto line = KeyedLine({{"Wk", "7O.5"}, {"FW", "--"}, {"AG", ""}, {"Hm", "1,70"}});
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVM890Record(line, ResultUnits::Metric, t));
    EXPECT_EQ(t.Weight, 1.0);
    EXPECT_EQ(t.FatPercent, 1.0);
    EXPECT_EQ(t.AgeInTest, 1);
    EXPECT_EQ(t.Height, 1.0);
}

// Model names are matched exactly: empty, lowercase and trailing-space names give no record.
TEST(ResultRecords, UnknownModelHasNoRecord) {
    EXPECT_EQ(ResultRecordOfModel(""), std::nullopt);
    EXPECT_EQ(ResultRecordOfModel("vm-890"), std::nullopt);
    EXPECT_EQ(ResultRecordOfModel("VM-890 "), std::nullopt);
}

}  // namespace
