// The results document of a recorded test, compared with golden documents: a
// test without segments and a multi-frequency segmental test.
#include "model/CKyrVavovuTest.h"
#include "web/link/CKyrQuorvexBrowserLink.h"
#include "web/model/WebActivity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the golden file whole and strips every trailing newline, so a golden file saved with a
// final newline still equals the text that Write() returns.
std::string Golden(const std::string& name) {
    std::ifstream in(std::string(NIMBARA_GOLDEN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Builds into a fresh WebActivity so that the document holds one build only; the last test shows
// that a second build into the same activity appends to it.
std::string Document(const CKyrCompleteVavovuTest& test) {
    WebActivity activity;
    CKyrQuorvexBrowserLink::BuildTestResults(activity, test);
    return activity.GetResults().Write();
}

// A scale without segments: the values it does not deliver stay -999.
CKyrCompleteVavovuTest SimpleTest() {
    CKyrCompleteVavovuTest t;
    t.SetGender("F");
    t.SetModel("VX-210");
    t.SetBodyType(0);
    t.SetAgeInTest(34);
    t.SetHeight(168);
    t.SetClothesWeight(1.0);
    t.SetWeight(61.4);
    t.SetFatPercent(27.3);
    t.SetFatMass(16.8);
    t.SetFFM(44.6);
    t.SetTBW(32.6);
    t.SetBMI(21.8);
    t.SetBMR(5812);
    t.SetImpedance(612);
    return t;
}

// Every value is offset by the segment type so that each segment reads differently in the golden
// document: type 2, for example, gives impedance 302, fat percent 22.1 and both scores 0. The
// resistance's last value is -999, the mark for a value not delivered.
SegmentPtr Segment(int type, bool resistance, bool phase) {
    auto s = std::make_shared<CKyrSegmentVavovuTest>(nullptr);
    s->SetType(type);
    s->SetImpedance(300 + type);
    s->SetFatPercent(20.1f + type);
    s->SetFatMass(2.3f + type);
    s->SetFFM(8.7f + type);
    s->SetMuscleMass(8.2f + type);
    s->SetFatPercentScore(type - 2);
    s->SetMuscleMassScore(2 - type);
    if (resistance)
        s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 310.5f, 300.25f, 280.0f, 260.75f, 255.5f,
                                                          250.0f, 10.5f, 20.25f, 30.0f, 25.5f, 20.0f, -999.0f));
    // The phase also grows with the type, so the trunk's (type 4) is 10.1.
    if (phase) s->SetPhase(std::make_shared<CKyrPhase>(s.get(), 6.1f + type));
    return s;
}

// A multi-frequency segmental test: resistances and phases on four limbs,
// a phase alone on the trunk, no both-legs segment.
CKyrCompleteVavovuTest SegmentalTest() {
    // Starts from SimpleTest, so both golden documents share its base values.
    CKyrCompleteVavovuTest t = SimpleTest();
    t.SetModel("VM-850");
    t.SetMuscleMass(42.3);
    t.SetMuscleMassScore(1);
    t.SetBoneMass(2.3);
    t.SetTBWPercent(53.1f);
    t.SetICW(19.7);
    t.SetECW(12.9);
    t.SetECWPercent(39.6f);
    t.SetStandardBodyWeight(62.1f);
    t.SetObesity(-1.1);
    t.SetStandardFatPercent(25.0f);
    t.SetStandardMuscleMass(41.0f);
    t.SetVisceralScore(4);
    t.SetLegMuscleScore(2);
    t.SetBasalMetabolism(1389);
    t.SetMetabolicAge(31);
    t.SetMuscleMassBalanceA(0);
    t.SetMuscleMassBalanceL(1);
    t.SetTargetBodyFatPercent(24);
    t.SetPredictedWeight(58.9f);
    t.SetPredictedFatMass(14.3f);
    t.SetFatLoseGain(-2.5f);
    t.SetHipCircum(96.5);
    t.SetWaistCircum(74.0);
    // Types 0 to 3 get resistance and phase, and type 4 gets a phase alone; no other type is set.
    for (int type = 0; type < 4; ++type) t.SetSegmentOfType(type, Segment(type, true, true));
    t.SetSegmentOfType(4, Segment(4, false, true));
    return t;
}

}  // namespace

TEST(ResultDocument, ASimpleTestGivesEveryValueAndSixNullSegments) {
    EXPECT_EQ(Document(SimpleTest()), Golden("simple_results.json"));
}

TEST(ResultDocument, ASegmentalTestGivesSegmentsResistancesAndPhases) {
    EXPECT_EQ(Document(SegmentalTest()), Golden("segmental_results.json"));
}

// Empty texts go out as "", and a second build appends a second document.
TEST(ResultDocument, EmptyTextsAndASecondBuildAppend) {
    CKyrCompleteVavovuTest t;
    t.SetGender("");
    WebActivity activity;
    CKyrQuorvexBrowserLink::BuildTestResults(activity, t);
    CKyrQuorvexBrowserLink::BuildTestResults(activity, t);
    const JSONNode& results = activity.GetResults();
    // Each build appends 38 entries, gender first and segments last. Two builds therefore give 76,
    // index 38 is the second document's gender, and index 75 is its segments. Index 0 is the first
    // document's gender, set to "", and the model at 34 was never set yet is also "".
    ASSERT_EQ(results.Size(), 76u);
    EXPECT_EQ(results.At(0).AsText(), "");
    EXPECT_EQ(results.At(34).GetName(), "model");
    EXPECT_EQ(results.At(34).AsText(), "");
    EXPECT_EQ(results.At(38).GetName(), "gender");
    EXPECT_EQ(results.At(75).GetName(), "segments");
    EXPECT_EQ(results.At(1).AsInt(), -999);
}
