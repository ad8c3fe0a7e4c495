#pragma once
// One measurement of one person. Records always hold metric values; conversion
// to imperial units happens where values are entered or shown.
#include "model/CKyrPerson.h"
#include "model/CKyrResistance.h"
#include "model/NoValue.h"

#include <memory>
#include <string>

class CKyrCompleteVavovuTest;

// One segment's sub-result. Segments are shared by all copies of a test, so
// they live as long as any copy refers to them.
class CKyrSegmentVavovuTest {
public:
    explicit CKyrSegmentVavovuTest(const CKyrCompleteVavovuTest* owner);
    // Its resistance and phase records may be held elsewhere: they no longer
    // name this segment.
    ~CKyrSegmentVavovuTest();
    CKyrSegmentVavovuTest(const CKyrSegmentVavovuTest&) = default;
    CKyrSegmentVavovuTest& operator=(const CKyrSegmentVavovuTest&) = default;

    void SetType(int v) { Type = v; }
    void SetFatPercent(float v) { FatPercent = v; }
    void SetFatMass(float v) { FatMass = v; }
    void SetFFM(float v) { FFM = v; }
    void SetMuscleMass(float v) { MuscleMass = v; }
    void SetFatPercentScore(int v) { FatPercentScore = v; }
    void SetMuscleMassScore(int v) { MuscleMassScore = v; }
    void SetImpedance(int v) { Impedance = v; }
    void SetResistance(std::shared_ptr<CKyrResistance> v) { Resistance = std::move(v); }
    void SetPhase(std::shared_ptr<CKyrPhase> v) { Phase = std::move(v); }

    // The ID of the test the segment belongs to (0 until the test is stored).
    // An ID rather than a link: the test object the segment was made for may
    // be gone while copies of it still share the segment.
    int TestID = 0;
    int Type = kNoValue;  // 0 right leg, 1 left leg, 2 right arm, 3 left arm, 4 trunk, 5 both legs
    float FatPercent = kNoValueF;
    float FatMass = kNoValueF;
    float FFM = kNoValueF;
    float MuscleMass = kNoValueF;
    int FatPercentScore = kNoValue;
    int MuscleMassScore = kNoValue;
    int Impedance = kNoValue;
    std::shared_ptr<CKyrResistance> Resistance;
    std::shared_ptr<CKyrPhase> Phase;
};

using SegmentPtr = std::shared_ptr<CKyrSegmentVavovuTest>;

// Identity, person link, texts and the results every analyser delivers. Never
// built alone: every test object is a CKyrCompleteVavovuTest.
class CKyrBaseVavovuTest {
public:
    void SetPerson(CKyrPerson* person);  // a null link keeps PersonID
    void SetID(int v) { ID = v; }
    void SetCreated(platform::TDateTime v) { Created = v; }
    void SetName(const std::string& v) { Name = v; }
    void SetSupervisor(const std::string& v) { Supervisor = v; }
    void SetAdditionalInfo(const std::string& v) { AdditionalInfo = v; }
    void SetModel(const std::string& v) { Model = v; }
    void SetBodyType(int v) { BodyType = v; }
    void SetGender(const std::string& v) { Gender = v; }
    void SetAgeInTest(int v) { AgeInTest = v; }
    void SetHeight(double v) { Height = v; }
    void SetWeight(double v) { Weight = v; }
    void SetClothesWeight(double v) { ClothesWeight = v; }
    void SetFatPercent(double v) { FatPercent = v; }
    void SetFatMass(double v) { FatMass = v; }
    void SetFFM(double v) { FFM = v; }
    void SetTBW(double v) { TBW = v; }
    void SetBMI(double v) { BMI = v; }
    void SetBMR(double v) { BMR = v; }
    void SetImpedance(int v) { Impedance = v; }
    void SetAsian(bool v) { Asian = v; }

    CKyrPerson* Person = nullptr;  // not owned
    int ID = 0;
    int PersonID = kNoValue;
    platform::TDateTime Created = 0;
    std::string Name;
    std::string Supervisor;
    std::string AdditionalInfo;
    std::string Model;
    int BodyType = kNoValue;  // 0 standard, 1 athletic (device), 2 athletic (manual entry)
    std::string Gender = "M";
    int AgeInTest = kNoValue;
    double Height = kNoValueD;         // cm
    double ClothesWeight = kNoValueD;  // kg
    double Weight = kNoValueD;         // kg
    double FatPercent = kNoValueD;
    double FatMass = kNoValueD;  // kg
    double FFM = kNoValueD;      // kg
    double TBW = kNoValueD;      // kg
    double BMI = kNoValueD;
    double BMR = kNoValueD;  // kJ
    int Impedance = kNoValue;  // ohm
    bool Asian = false;        // sent to the analyser, never stored

protected:
    CKyrBaseVavovuTest() = default;
    explicit CKyrBaseVavovuTest(CKyrPerson* person);
};

class CKyrCompleteVavovuTest : public CKyrBaseVavovuTest {
public:
    CKyrCompleteVavovuTest() = default;
    explicit CKyrCompleteVavovuTest(CKyrPerson* person) : CKyrBaseVavovuTest(person) {}
    // A copy shares the segments and reduces Hydration to 1.0 or 0.0 (the mark
    // -999.0 counts as set); assignment copies every field unchanged.
    CKyrCompleteVavovuTest(const CKyrCompleteVavovuTest& other);
    CKyrCompleteVavovuTest& operator=(const CKyrCompleteVavovuTest& other) = default;

    // Sets ID and ties the segments to it, as storing the test does.
    void AssignID(int id);

    void SetHydration(double v) { Hydration = v; }
    void SetMuscleMass(double v) { MuscleMass = v; }
    void SetMuscleMassScore(int v) { MuscleMassScore = v; }
    void SetBoneMass(double v) { BoneMass = v; }
    void SetICW(double v) { ICW = v; }
    void SetECW(double v) { ECW = v; }
    void SetObesity(double v) { Obesity = v; }
    void SetVisceralScore(int v) { VisceralScore = v; }
    void SetBasalMetabolism(int v) { BasalMetabolism = v; }
    void SetRohrer(int v) { Rohrer = v; }
    void SetWaistCircum(double v) { WaistCircum = v; }
    void SetHipCircum(double v) { HipCircum = v; }
    void SetMetabolicAge(int v) { MetabolicAge = v; }
    void SetTrunkSegment(SegmentPtr s) { TrunkSegment = std::move(s); }
    void SetLeftLegSegment(SegmentPtr s) { LeftLegSegment = std::move(s); }
    void SetRightLegSegment(SegmentPtr s) { RightLegSegment = std::move(s); }
    void SetLeftArmSegment(SegmentPtr s) { LeftArmSegment = std::move(s); }
    void SetRightArmSegment(SegmentPtr s) { RightArmSegment = std::move(s); }
    void SetBothLegsSegment(SegmentPtr s) { BothLegsSegment = std::move(s); }
    void SetTBWPercent(float v) { TBWPercent = v; }
    void SetECWPercent(float v) { ECWPercent = v; }
    void SetStandardBodyWeight(float v) { StandardBodyWeight = v; }
    void SetLegMuscleScore(int v) { LegMuscleScore = v; }
    void SetMuscleMassBalanceA(int v) { MuscleMassBalanceA = v; }
    void SetMuscleMassBalanceL(int v) { MuscleMassBalanceL = v; }
    void SetStandardFatPercent(float v) { StandardFatPercent = v; }
    void SetStandardMuscleMass(float v) { StandardMuscleMass = v; }
    void SetTargetBodyFatPercent(int v) { TargetBodyFatPercent = v; }
    void SetPredictedWeight(float v) { PredictedWeight = v; }
    void SetPredictedFatMass(float v) { PredictedFatMass = v; }
    void SetFatLoseGain(float v) { FatLoseGain = v; }

    // The segment of a Type (0..5), or null.
    const SegmentPtr& SegmentOfType(int type) const;
    // Attaches a segment by its Type; false for a Type outside 0..5.
    bool SetSegmentOfType(int type, SegmentPtr segment);

    double Hydration = kNoValueD;  // a flag kept in a double
    double MuscleMass = kNoValueD;
    int MuscleMassScore = kNoValue;
    double BoneMass = kNoValueD;
    double ICW = kNoValueD;
    double ECW = kNoValueD;
    double Obesity = kNoValueD;
    int VisceralScore = kNoValue;
    int BasalMetabolism = kNoValue;
    int Rohrer = kNoValue;
    double WaistCircum = kNoValueD;  // cm
    double HipCircum = kNoValueD;    // cm
    int MetabolicAge = kNoValue;
    float TBWPercent = kNoValueF;
    float ECWPercent = kNoValueF;
    float StandardBodyWeight = kNoValueF;
    float StandardFatPercent = kNoValueF;
    float StandardMuscleMass = kNoValueF;
    float PredictedWeight = kNoValueF;
    float PredictedFatMass = kNoValueF;
    float FatLoseGain = kNoValueF;
    int TargetBodyFatPercent = kNoValue;
    int LegMuscleScore = kNoValue;
    int MuscleMassBalanceA = kNoValue;
    int MuscleMassBalanceL = kNoValue;
    SegmentPtr TrunkSegment;     // Type 4
    SegmentPtr LeftLegSegment;   // Type 1
    SegmentPtr RightLegSegment;  // Type 0
    SegmentPtr LeftArmSegment;   // Type 3
    SegmentPtr RightArmSegment;  // Type 2
    SegmentPtr BothLegsSegment;  // Type 5
};
