/*
 * These tests check how fixed-position result records become test values: the twelve-field VX-250
 * line (also used for VX-210) and the longer VB-610 line with four limb segments and the trunk.
 * Each test starts from PreparedTest, parses a line either through the model's record kind or
 * directly, and checks fields and segments. Fingerprint is taken before a rejected parse to show
 * that a failing line leaves the whole test object unchanged.
 */
#include "ResultLineSupport.h"
#include "devices/PositionalRecords.h"
#include "devices/ResultRecords.h"

using namespace devices;

namespace {

// Fields in order, as ExpectWholeBodyValues reads them: body type code, sex code, height, weight,
// impedance, fat percent, fat mass, FFM, TBW, age, BMI and BMR.
const std::string kVX250Line = "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n";

// The whole-body values of kVX250Line (and of the VB-610 line below).
void ExpectWholeBodyValues(const CKyrCompleteVavovuTest& t) {
    EXPECT_EQ(t.BodyType, 0);
    EXPECT_EQ(t.Gender, "M");
    EXPECT_EQ(t.Height, 175.0);
    EXPECT_EQ(t.Weight, 70.5);
    EXPECT_EQ(t.Impedance, 500);
    EXPECT_EQ(t.FatPercent, 20.1);
    EXPECT_EQ(t.FatMass, 14.2);
    EXPECT_EQ(t.FFM, 56.3);
    EXPECT_EQ(t.TBW, 41.2);
    EXPECT_EQ(t.AgeInTest, 35);
    EXPECT_EQ(t.BMI, 23.0);
    EXPECT_EQ(t.BMR, 1650.0);
}

// A VB-610 record: two leading values, whole body, four limb impedances, the
// limbs' and the trunk's fat and muscle values, the visceral fat rating.
std::string VB610Line(const std::string& tail = ",26.0,7\r\n") {
    // The default tail supplies the trunk's muscle mass 26.0 and a visceral rating of 7. The four
    // impedances after the whole-body 500 belong to segments 0 to 3, each followed later by four
    // values: fat percent, fat mass, FFM and muscle mass.
    return "1,0,0,1,175,70.5,20.1,14.2,56.3,41.2,35,23.0,1650,500,250,252,310,312,"
           "18.1,2.1,9.5,8.9,18.3,2.2,9.6,9.0,22.1,0.8,2.9,2.7,22.4,0.9,3.0,2.8,"
           "21.0,7.3,27.4" + tail;
}

}  // namespace

// VX-210 maps to the same record kind, and this record creates no segments of any type.
TEST(VX250Record, MetricLineFillsEveryValue) {
    for (const char* model : {"VX-250", "VX-210"}) {
        const auto record = ResultRecordOfModel(model);
        ASSERT_EQ(record, ResultRecord::VX250);
        auto t = PreparedTest();
        ASSERT_TRUE(ParseResultRecord(*record, kVX250Line, ResultUnits::Metric, t));
        ExpectWholeBodyValues(t);
        EXPECT_EQ(t.ClothesWeight, 1.0);  // not in the record: kept
        for (int type = 0; type < 6; ++type) EXPECT_EQ(t.SegmentOfType(type), nullptr);
    }
}

// Only the actual end bytes are cut. Cutting a fixed two bytes from a line ending in "\n" alone
// would lose the last digit and read BMR as 165.
TEST(VX250Record, LineEndIsStrippedByWhatItIs) {
    for (const char* end : {"\n", "\r", ""}) {
        auto t = PreparedTest();
        const auto line = kVX250Line.substr(0, kVX250Line.size() - 2) + end;
        ASSERT_TRUE(ParseVX250Record(line, ResultUnits::Metric, t));
        EXPECT_EQ(t.BMR, 1650.0);  // not 165.0
    }
}

// The imperial record needs a comma after the BMR. The metric-shaped line is rejected in imperial
// mode without touching the test, and the metric parser in turn rejects the comma form.
TEST(VX250Record, ImperialLineHasACommaAfterTheBmr) {
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVX250Record("0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650,\r\n",
                                 ResultUnits::Imperial, t));
    ExpectWholeBodyValues(t);  // stored as they stand: no conversion
    const auto before = Fingerprint(t);
    EXPECT_FALSE(ParseVX250Record(kVX250Line, ResultUnits::Imperial, t));
    EXPECT_EQ(Fingerprint(t), before);
}

// In these cases a body-type code of 0 gives 0 and any other code gives 1. Sex code 1 gives "M"
// and any other gives "F". substr(4) removes the "0,1," head of the sample line.
TEST(VX250Record, BodyTypeAndSexCodes) {
    const struct {
        const char* head;
        int bodyType;
        const char* gender;
    } cases[] = {{"0,1,", 0, "M"}, {"2,2,", 1, "F"}, {"1,0,", 1, "F"}, {"-1,1,", 1, "M"}};
    for (const auto& c : cases) {
        auto t = PreparedTest();
        ASSERT_TRUE(ParseVX250Record(std::string(c.head) + kVX250Line.substr(4), ResultUnits::Metric, t));
        EXPECT_EQ(t.BodyType, c.bodyType) << c.head;
        EXPECT_EQ(t.Gender, c.gender) << c.head;
    }
}

TEST(VX250Record, MalformedLinesAreRejectedAndChangeNothing) {
    // The last entry is built with an explicit length so that its embedded '\0' stays in the
    // string.
    const std::string bad[] = {
        "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35.5,23.0,1650\r\n",  // decimal age
        "0,1,175.0,70.5,500.0,20.1,14.2,56.3,41.2,35,23.0,1650\r\n",  // decimal impedance
        "0,1,175.0,abc,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n",     // non-numeric weight
        "0,1,175.0,70,5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n",    // decimal comma
        "0,1,175.0,70.5,500\r\n",                                     // short
        "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,\r\n",         // ends before the BMR
        "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650,\r\n",    // metric: "," after BMR
        "0,1,175.0,,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n",         // empty value
        "", "\r\n", "NULL", "ERROR_SYS_02\r\n", std::string("0,1,17\0,70.5\r\n", 14),
    };
    for (const auto& line : bad) {
        auto t = PreparedTest();
        const auto before = Fingerprint(t);
        EXPECT_FALSE(ParseVX250Record(line, ResultUnits::Metric, t)) << line;
        EXPECT_EQ(Fingerprint(t), before) << line;
    }
    EXPECT_EQ(RejectedLineMessage(),
              "Werte konnten nicht gelesen werden. Bitte prüfen Sie ob das richtige "
              "Waagenmodell ausgewählt wurde.");
}

// Metric and imperial modes parse this record the same way. Each segment points back to the test's
// ID, its fat-percent score is -999 and it has no resistance.
TEST(VB610Record, FillsTheWholeBodyAndFiveSegments) {
    for (const char* model : {"VB-610", "VB-610MF"}) {
        for (const auto units : {ResultUnits::Metric, ResultUnits::Imperial}) {
            auto t = PreparedTest();
            ASSERT_TRUE(ParseResultRecord(*ResultRecordOfModel(model), VB610Line(), units, t));
            ExpectWholeBodyValues(t);  // the same person as the VX-250 line
            EXPECT_EQ(t.VisceralScore, 7);

            const struct {
                int type;
                int impedance;
                float fat, fatMass, ffm, muscle;
            } segments[] = {
                {0, 250, 18.1f, 2.1f, 9.5f, 8.9f},   {1, 252, 18.3f, 2.2f, 9.6f, 9.0f},
                {2, 310, 22.1f, 0.8f, 2.9f, 2.7f},   {3, 312, 22.4f, 0.9f, 3.0f, 2.8f},
                {4, 500, 21.0f, 7.3f, 27.4f, 26.0f},  // trunk: the whole-body impedance
            };
            for (const auto& s : segments) {
                const auto& seg = t.SegmentOfType(s.type);
                ASSERT_NE(seg, nullptr) << s.type;
                EXPECT_EQ(seg->Type, s.type);
                EXPECT_EQ(seg->TestID, t.ID);
                EXPECT_EQ(seg->Impedance, s.impedance);
                EXPECT_EQ(seg->FatPercent, s.fat);
                EXPECT_EQ(seg->FatMass, s.fatMass);
                EXPECT_EQ(seg->FFM, s.ffm);
                EXPECT_EQ(seg->MuscleMass, s.muscle);
                EXPECT_EQ(seg->FatPercentScore, -999);
                EXPECT_EQ(seg->Resistance, nullptr);
            }
            EXPECT_EQ(t.BothLegsSegment, nullptr);
        }
    }
}

// A missing rating or "0" leaves the prepared 4 unchanged, while an empty field stores the marker
// 1.
TEST(VB610Record, TheVisceralRatingIsOptional) {
    const struct {
        const char* tail;
        int visceral;  // PreparedTest has 4
    } cases[] = {
        {",26.0\r\n", 4},   // the trunk's muscle mass ends the line
        {",26.0\n", 4},
        {",26.0,0\r\n", 4},  // "0": the analyser gave none
        {",26.0,12\r\n", 12},
        {",26.0,\r\n", 1},  // empty: the marker
    };
    for (const auto& c : cases) {
        auto t = PreparedTest();
        ASSERT_TRUE(ParseVB610Record(VB610Line(c.tail), t)) << c.tail;
        EXPECT_EQ(t.TrunkSegment->MuscleMass, 26.0f) << c.tail;
        EXPECT_EQ(t.VisceralScore, c.visceral) << c.tail;
    }
}

// Each replacement targets one field. Height must be a whole number, so "175.0" also becomes the
// marker 1, while the other values are still read, as the unchanged fat percent shows.
TEST(VB610Record, UnreadableValuesBecomeTheMarkerOne) {
    auto line = VB610Line();
    line.replace(line.find("70.5"), 4, "x");      // decimal place
    line.replace(line.find(",35,"), 4, ",?,");    // whole-number place
    line.replace(line.find("175"), 3, "175.0");   // height is read as a whole number
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVB610Record(line, t));
    EXPECT_EQ(t.Weight, 1.0);
    EXPECT_EQ(t.AgeInTest, 1);
    EXPECT_EQ(t.Height, 1.0);
    EXPECT_EQ(t.FatPercent, 20.1);
}

// Any "!" in the line, as in "7!" or an "!E03" report, rejects it, as does a line that ends inside
// the segment values.
TEST(VB610Record, ErrorReportsAndShortLinesAreRejected) {
    auto cut = VB610Line();
    cut = cut.substr(0, cut.find("9.6")) + "\r\n";  // ends in the left leg's values
    const std::string bad[] = {
        VB610Line(",26.0,7!\r\n"), "!E03\r\n", cut, "1,0,0,1,175,70.5\r\n", "", "\r\n", "NULL",
        VB610Line().substr(0, VB610Line().find(",27.4")) + "\r\n",  // ends in the trunk values
    };
    for (const auto& line : bad) {
        auto t = PreparedTest();
        const auto before = Fingerprint(t);
        EXPECT_FALSE(ParseVB610Record(line, t)) << line;
        EXPECT_EQ(Fingerprint(t), before) << line;
    }
}

// The second parse gives the test a new trunk segment (30.5, with no visceral field). The copy
// still holds the first one with its original value.
TEST(VB610Record, NewSegmentsReplaceTheOldOnes) {
    auto t = PreparedTest();
    ASSERT_TRUE(ParseVB610Record(VB610Line(), t));
    const auto first = t.TrunkSegment;
    auto copy = t;  // copies share segments
    ASSERT_TRUE(ParseVB610Record(VB610Line(",30.5\r\n"), t));
    EXPECT_NE(t.TrunkSegment, first);
    EXPECT_EQ(t.TrunkSegment->MuscleMass, 30.5f);
    EXPECT_EQ(copy.TrunkSegment->MuscleMass, 26.0f);  // the copy's result stays as it was
}
