// What the VM-810 result sheet prints where, read from the sheet's items.
#include "ReportFixtures.h"
#include "model/DBTools.h"
#include "reports/VM810Sheet.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

namespace {

// Each call builds a fresh sheet from the fixture's test, so a setter called between two calls
// shows up in the second sheet.
class VM810SheetTest : public ::testing::Test {
protected:
    ReportDocument Sheet() { return BuildVM810Sheet(*f.test); }
    static int MarksPrinted(const ReportDocument& doc, char prefix) {
        int n = 0;
        // Adds each enabled flag as 0 or 1 over the 13 marks with this letter, e.g. 'V' checks
        // V1QRShape to V13QRShape; every one of them must exist, or the dereference fails.
        for (int k = 1; k <= 13; ++k) n += doc.Find(std::string(1, prefix) + std::to_string(k) + "QRShape")->Enabled;
        return n;
    }
    static std::vector<QPointF> Points(const ReportDocument& doc, const std::string& chart, int series = 0) {
        // at() throws when the chart has fewer series than asked for.
        return doc.Find(chart)->Chart.Series.at(series).Points;
    }
    PointNumbers points;  // the numbers it checks are written with "."
    VM810Fixture f;
};

TEST_F(VM810SheetTest, PrintsTheTestsValuesAndItsPersonsStandards) {
    const ReportDocument doc = Sheet();
    const std::pair<const char*, const char*> expected[] = {
        {"DateQRLabel", "12.12.2024  09:05"}, {"ClothesQRLabel", "1.5"},      {"IDQRLabel", ""},
        {"AgeQRLabel", "45"},                 {"HeightQRLabel", "170"},       {"SexQRLabel", "X"},
        {"BodyTypeQRLabel", "X"},             {"TWeightQRLabel", "70.0"},     {"TFatPercQRLabel", "30.2"},
        {"TFatMassQRLabel", "21.1"},          {"TFatFreeQRLabel", "48.9"},    {"TMuscleQRLabel", "33.6"},
        {"TBWQRLabel", "50.0"},               {"TBMIQRLabel", "24.2"},        {"BoneMassQRLabel", "2.4"},
        {"BodyFluidQRLabel", "35.0"},         {"FluidPercQRLabel", "40.0"},   {"ExtraQRLabel", "14.0"},
        {"IntraQRLabel", "21.0"},             {"VisceralQRLabel", "8"},       {"BMRQRLabel", "1673.0"},
        {"NWeightQRLabel", "67.9"},           {"NFatPercQRLabel", "28.0"},    {"NFatMassQRLabel", "19.0"},
        {"NFatFreeQRLabel", "48.9"},          {"NMuscleQRLabel", ""},         {"NBMIQRLabel", "23.5"},
        {"MuscleTorsoQRLabel", "22.3"},       {"FatTorsoQRLabel", "10.5"},    {"PercTorsoQRLabel", "28.9"},
        {"MuscleLeftArmQRLabel", "4.0"},      {"FatRightArmQRLabel", "3.1"},  {"PercLeftLegQRLabel", "31.4"},
        {"MuscleRightLegQRLabel", "7.0"},     {"MTorsoQRLabel", "0"},         {"FRLegQRLabel", "0"}};
    // SCOPED_TRACE names the failing item, and the ASSERT stops before a missing item would be
    // dereferenced.
    for (const auto& [name, text] : expected) {
        SCOPED_TRACE(name);
        ASSERT_NE(doc.Find(name), nullptr);
        EXPECT_EQ(doc.Find(name)->Text, text);
    }
    // 423 is where the cross goes for a person of sex "F" (see the next test); 625 is the place
    // for body type 0.
    EXPECT_EQ(doc.Find("SexQRLabel")->Rect.topLeft(), QPointF(423, 123));
    EXPECT_EQ(doc.Find("BodyTypeQRLabel")->Rect.topLeft(), QPointF(625, 123));
    // 30.2 % lies between the middle of the healthy band (28) and its top (34);
    // the muscle mass is 48 % of the weight.
    EXPECT_EQ(doc.Find("BodyTypeQRShape")->Rect, QRectF(564, 273, 16, 16));
}

TEST_F(VM810SheetTest, TheCrossesFollowTheSexOfThePersonAndTheBodyType) {
    // Only an exact "F" gives 423; "M", an empty sex and a lowercase "f" all land at 485, so the
    // match is case-sensitive and anything else counts as the other sex.
    const std::pair<const char*, double> sexes[] = {{"F", 423}, {"M", 485}, {"", 485}, {"f", 485}};
    for (const auto& [sex, left] : sexes) {
        f.person.SetSex(sex);
        EXPECT_EQ(Sheet().Find("SexQRLabel")->Rect.left(), left) << sex;
    }
    f.test->SetGender("F");  // the test's own field is not what counts
    // Body type 0 puts the cross at 625; types 1 and 2 both put it at 687.
    const std::pair<int, double> bodyTypes[] = {{0, 625}, {1, 687}, {2, 687}};
    for (const auto& [type, left] : bodyTypes) {
        f.test->SetBodyType(type);
        EXPECT_EQ(Sheet().Find("BodyTypeQRLabel")->Rect.left(), left) << type;
    }
}

TEST_F(VM810SheetTest, TheVisceralAndEnergyScalesPrintTheirMarksFromTheLeft) {
    // Marks grow with the score but not one per point: 5 gives 3, 8 and 9 both give 4, 25 gives
    // 12, anything from 26 up stops at 13, and a missing score still lights 1 mark.
    const std::pair<int, int> visceral[] = {{1, 1}, {2, 2}, {5, 3}, {8, 4}, {9, 4}, {10, 5}, {25, 12}, {26, 13},
                                            {40, 13}, {kNoValue, 1}};
    for (const auto& [score, marks] : visceral) {
        f.test->SetVisceralScore(score);
        const ReportDocument doc = Sheet();
        EXPECT_EQ(MarksPrinted(doc, 'V'), marks) << score;
        // The lit marks are always the first ones, with no gaps.
        for (int k = 1; k <= marks; ++k) EXPECT_TRUE(doc.Find("V" + std::to_string(k) + "QRShape")->Enabled);
    }
    // The fixture still holds the loop's last score, the missing one, so the label shows the
    // sheet's dashes.
    EXPECT_EQ(Sheet().Find("VisceralQRLabel")->Text, kSheetNoValue);
    EXPECT_EQ(Sheet().Find("V12QRShape")->Rect, QRectF(722, 450, 9, 9));

    struct Case { double bmr; const char* kcal; int marks; };
    // The kcal text scales with the stored value: 5000 gives 1195.0 and half of that, 2500, gives
    // 597.5; a missing value prints dashes and lights 1 mark.
    const Case energy[] = {{7000, "1673.0", 6}, {5000, "1195.0", 5}, {2500, "597.5", 1}, {20000, "4780.1", 13},
                           {kNoValueD, "- - -", 1}};
    for (const Case& c : energy) {
        f.test->SetBMR(c.bmr);
        const ReportDocument doc = Sheet();
        EXPECT_EQ(doc.Find("BMRQRLabel")->Text, c.kcal) << c.bmr;
        EXPECT_EQ(MarksPrinted(doc, 'B'), c.marks) << c.bmr;
    }
    EXPECT_EQ(Sheet().Find("B13QRShape")->Rect, QRectF(736, 484, 9, 9));
}

TEST_F(VM810SheetTest, ScoresDrawAClosedPentagonAndAMissingScoreSitsOnTheOuterRing) {
    // With all scores zero both charts get the same five corners, and the last point repeats the
    // first so the outline is closed.
    const std::vector<QPointF> zero = {{0, 7}, {-6.5, 1.8}, {-4.25, -6.4}, {4.25, -6.4}, {6.5, 1.8}, {0, 7}};
    EXPECT_EQ(Points(Sheet(), "MuscleQRChart"), zero);
    EXPECT_EQ(Points(Sheet(), "FatQRChart"), zero);

    // Only the second score is missing in both calls, and the second point of both charts is (-10,
    // 3), whatever the other scores are.
    f.SetMuscleScores(-4, kNoValue, 2, -1, 3);
    f.SetFatScores(1, kNoValue, -2, 4, -3);
    const ReportDocument doc = Sheet();
    EXPECT_EQ(Points(doc, "MuscleQRChart"),
              (std::vector<QPointF>{{0, 4}, {-10, 3}, {-3.5, -5.6}, {6, -9}, {9, 2.6}, {0, 4}}));
    EXPECT_EQ(Points(doc, "FatQRChart"),
              (std::vector<QPointF>{{0, 8}, {-10, 3}, {-6, -9}, {2, -4}, {5, 1.0}, {0, 8}}));
    // The labels show the argument order: the second score is the left arm, the third the right
    // arm and the fourth the left leg.
    EXPECT_EQ(doc.Find("MLArmQRLabel")->Text, kSheetNoValue);
    EXPECT_EQ(doc.Find("FLArmQRLabel")->Text, kSheetNoValue);
    EXPECT_EQ(doc.Find("MRArmQRLabel")->Text, "2");
    EXPECT_EQ(doc.Find("FLLegQRLabel")->Text, "4");
    EXPECT_EQ(doc.Find("FLLegQRLabel")->Rect.topLeft(), QPointF(546, 649));
}

TEST_F(VM810SheetTest, TheBalanceBeamsTiltTowardsTheStrongerSide) {
    struct Case { int left, right; QPointF from, to, corner0, corner1; };
    const Case cases[] = {{2, 0, {-10, 2}, {10, 10}, {-6, 8}, {-3, 4}},
                          {1, 0, {-10, 4}, {10, 8}, {-3, 9.5}, {0, 5.5}},
                          {0, 0, {-10, 6}, {10, 6}, {-1.5, 10}, {1.5, 6}},
                          {0, 1, {-10, 8}, {10, 4}, {0, 9.5}, {3, 5.5}},
                          {-2, 3, {-10, 10}, {10, 2}, {3, 8}, {6, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " against " << c.right);
        // The arms get left and right as given, while the legs get them swapped: left leg takes
        // c.right and right leg takes c.left.
        f.SetMuscleScores(0, c.left, c.right, c.right, c.left);
        const ReportDocument doc = Sheet();
        // Series 0 is the beam from x = -10 to x = 10; for the 2-against-0 case it rises from 2 to
        // 10. A difference of 5 in the last case tilts no further than one of 2.
        EXPECT_EQ(Points(doc, "MuscleArmQRChart", 0), (std::vector<QPointF>{c.from, c.to}));
        EXPECT_EQ(Points(doc, "MuscleArmQRChart", 1), (std::vector<QPointF>{c.corner0, c.corner1}));
        // The legs are the other way round: right minus left mirrored.
        const Case& mirrored = cases[4 - (&c - cases)];
        EXPECT_EQ(Points(doc, "MuscleLegQRChart", 0), (std::vector<QPointF>{mirrored.from, mirrored.to}));
    }
}

TEST_F(VM810SheetTest, TheBodyTypeDotFollowsFatLimitsAndMuscleShare) {
    f.person.SetSex("M");
    f.test->SetAgeInTest(30);  // limits 0, 8, 20, 25; middle 14
    EXPECT_EQ(Sheet().Find("NFatPercQRLabel")->Text, "14.0");
    // Fat from 14.0 up to 20.0 keeps the dot at the same top (273); just below 14 or just above
    // 20, it moves to another row.
    const std::pair<double, double> tops[] = {{4.0, 352}, {8.0, 328}, {13.9, 297}, {14.0, 273},
                                              {20.0, 273}, {20.1, 241}, {25.0, 209}};
    for (const auto& [fat, top] : tops) {
        f.test->SetFatPercent(fat);
        EXPECT_EQ(Sheet().Find("BodyTypeQRShape")->Rect.top(), top) << fat;
    }
    // With a weight of 100, the muscle mass values below are also its share of the weight in
    // percent.
    f.test->SetWeight(100);
    const std::pair<double, double> lefts[] = {{40, 516}, {40.5, 540}, {55, 588}, {95, 698}, {95.5, 722}};
    for (const auto& [muscle, left] : lefts) {
        f.test->SetMuscleMass(muscle);
        EXPECT_EQ(Sheet().Find("BodyTypeQRShape")->Rect.left(), left) << muscle;
    }
    // Without the values it stands for there is no dot rather than one in a corner.
    for (auto clear : {+[](CKyrCompleteVavovuTest& t) { t.SetWeight(0); },
                       +[](CKyrCompleteVavovuTest& t) { t.SetWeight(kNoValueD); },
                       +[](CKyrCompleteVavovuTest& t) { t.SetMuscleMass(kNoValueD); },
                       +[](CKyrCompleteVavovuTest& t) { t.SetFatPercent(kNoValueD); }}) {
        // A fresh fixture for each case, so only one value is missing at a time.
        VM810Fixture g;
        clear(*g.test);
        EXPECT_FALSE(BuildVM810Sheet(*g.test).Find("BodyTypeQRShape")->Enabled);
    }
}

TEST_F(VM810SheetTest, ImpedanceRowsPrintOnlyForSegmentsWithResistanceRecords) {
    ReportDocument doc = Sheet();
    // The first digit of the name picks the frequency column and the second the segment row, as
    // the trailing comments show.
    EXPECT_EQ(doc.Find("R11QRLabel")->Text, "541.0 -24.1");  // trunk at 5 kHz
    EXPECT_EQ(doc.Find("R41QRLabel")->Text, "544.0 -24.4");  // trunk at 500 kHz
    EXPECT_EQ(doc.Find("R22QRLabel")->Text, "502.0 -20.2");  // right leg at 50 kHz
    EXPECT_EQ(doc.Find("R35QRLabel")->Text, "533.0 -23.3");  // left arm at 250 kHz
    EXPECT_EQ(doc.Find("R35QRLabel")->Rect.topLeft(), QPointF(544, 1030));
    for (int c = 1; c <= 4; ++c) {
        for (int r = 1; r <= 5; ++r) EXPECT_TRUE(doc.Find("R" + std::to_string(c) + std::to_string(r) + "QRLabel")->Enabled);
        // Without a both-legs record, row 6 is off in all four columns.
        EXPECT_FALSE(doc.Find("R" + std::to_string(c) + "6QRLabel")->Enabled);
    }
    f.AddBothLegs();
    doc = Sheet();
    EXPECT_TRUE(doc.Find("R46QRLabel")->Enabled);
    EXPECT_EQ(doc.Find("R46QRLabel")->Text, "904.0 -34.0");
    EXPECT_EQ(doc.Find("R16QRLabel")->Rect.topLeft(), QPointF(344, 1043));

    // Removing the left arm's record turns off row 5, and removing the both-legs record turns off
    // row 6.
    f.test->LeftArmSegment->SetResistance(nullptr);
    f.test->BothLegsSegment->SetResistance(nullptr);
    // A single missing value prints dashes in place of the first number, and the second number is
    // still printed.
    f.test->TrunkSegment->Resistance->r250KHz = kNoValueF;
    doc = Sheet();
    EXPECT_FALSE(doc.Find("R15QRLabel")->Enabled);
    EXPECT_FALSE(doc.Find("R16QRLabel")->Enabled);
    EXPECT_EQ(doc.Find("R31QRLabel")->Text, "- - - -24.3");
}

TEST_F(VM810SheetTest, MissingValuesPrintAsDashesAndEnterNoDerivedValue) {
    f.test->SetECW(kNoValueD);
    f.test->SetICW(kNoValueD);
    f.test->SetTBW(kNoValueD);
    f.test->SetClothesWeight(kNoValueD);
    f.test->SetHeight(kNoValueD);
    f.test->SetAgeInTest(kNoValue);
    f.person.SetHeight(kNoValue);
    f.test->TrunkSegment->MuscleMass = kNoValueF;
    const ReportDocument doc = Sheet();
    for (const char* name : {"BodyFluidQRLabel", "FluidPercQRLabel", "ExtraQRLabel", "IntraQRLabel", "TBWQRLabel",
                             "ClothesQRLabel", "HeightQRLabel", "AgeQRLabel", "NWeightQRLabel", "NFatPercQRLabel",
                             "NFatMassQRLabel", "NFatFreeQRLabel", "MuscleTorsoQRLabel"})
        EXPECT_EQ(doc.Find(name)->Text, kSheetNoValue) << name;
    // The standard BMI is still printed, although height and age are missing.
    EXPECT_EQ(doc.Find("NBMIQRLabel")->Text, "23.5");
    EXPECT_FALSE(doc.Find("BodyTypeQRShape")->Enabled);
}

TEST_F(VM810SheetTest, TheUnitFlagChangesNothing) {
    const bool saved = DBTools::SIPreferredFlag;
    DBTools::SIPreferredFlag = true;
    const ReportDocument metric = Sheet();
    DBTools::SIPreferredFlag = false;
    const ReportDocument imperial = Sheet();
    // The flag is restored before the ASSERT, so a fatal failure cannot leave it switched for
    // later tests.
    DBTools::SIPreferredFlag = saved;
    ASSERT_EQ(metric.SheetItems.size(), imperial.SheetItems.size());
    // Items are compared by position, which relies on both sheets listing their items in the same
    // order.
    for (std::size_t i = 0; i < metric.SheetItems.size(); ++i)
        EXPECT_EQ(metric.SheetItems[i].Text, imperial.SheetItems[i].Text) << metric.SheetItems[i].Name;
}

TEST_F(VM810SheetTest, NumbersTakeTheLocalesSeparatorButTheStandardBmiKeepsItsPoint) {
    // Copied into a string because the pointer that setlocale returns may be overwritten by the
    // next call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const ReportDocument doc = Sheet();
    // Restored right after building, so a failing check below cannot leave the German separator in
    // place.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(doc.Find("TWeightQRLabel")->Text, "70,0");
    EXPECT_EQ(doc.Find("R11QRLabel")->Text, "541,0 -24,1");
    EXPECT_EQ(doc.Find("NBMIQRLabel")->Text, "23.5");
}

TEST_F(VM810SheetTest, ATestWithoutItsSegmentsOrPersonGivesAClearMessage) {
    for (int type : {4, 3, 2, 1, 0}) {
        VM810Fixture g;
        // Each of the five segment types is removed in turn from a fresh fixture, and each must
        // give the same message.
        g.test->SetSegmentOfType(type, nullptr);
        try {
            BuildVM810Sheet(*g.test);
            // Reached only if building the sheet did not throw.
            ADD_FAILURE() << "no message for a missing segment " << type;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Der Test 'MK 12.12.2024 - 1' enthält nicht die Werte von Rumpf, Armen und Beinen, die das "
                      "VM-810 Ergebnisblatt braucht. Es wurde nichts gedruckt.");
        }
    }
    // A test without a person must also throw; its message is not checked here.
    f.test->SetPerson(nullptr);
    EXPECT_THROW(Sheet(), std::runtime_error);
}

}  // namespace
