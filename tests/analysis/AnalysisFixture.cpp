/*
 * Builds one person and one complete test created with that person's address, so the fixture has
 * to outlive any use of the test. AddSegments and MakeSimple each change that same test in place.
 * Tests call them after construction, alone or together.
 */
#include "AnalysisFixture.h"

#include "platform/DateTime.h"

AnalysisFixture::AnalysisFixture() {
    person.SetLastName("Berger");
    person.SetFirstName("Anna");
    person.SetSex("M");
    person.SetDateOfBirth(platform::EncodeDate(1994, 5, 17));
    test = std::make_unique<CKyrCompleteVavovuTest>(&person);
    CKyrCompleteVavovuTest& t = *test;
    t.SetName("AB 12.12.2024 - 1");
    t.SetSupervisor("Jens");
    t.SetAdditionalInfo("nach dem Training");
    t.SetCreated(platform::EncodeDateTime(2024, 12, 12, 9, 30, 0));
    t.SetModel("VM-870");
    t.SetBodyType(0);
    t.SetGender("M");
    t.SetAgeInTest(30);
    t.SetHeight(175);
    t.SetWeight(70);
    t.SetFatPercent(18.5);
    t.SetFatMass(13.0);
    t.SetFFM(57.0);
    t.SetTBW(41.0);
    t.SetBMI(22.9);
    t.SetBMR(7000);
    t.SetImpedance(480);
    t.SetMuscleMass(54.0);
    t.SetBoneMass(3.1);
    t.SetICW(24.0);
    t.SetECW(17.0);
    t.SetVisceralScore(6);
    t.SetMetabolicAge(28);
    t.SetRohrer(13);
    t.SetWaistCircum(82);
    t.SetHipCircum(96);
}

void AnalysisFixture::AddSegments() {
    const float fat[] = {17.5f, 17.9f, 15.2f, 15.8f, 20.1f};
    const int impedance[] = {250, 252, 312, 318, 27};
    for (int type = 0; type < 5; ++type) {
        // Each segment is created for the fixture's test and then stored in the slot of its type,
        // replacing whatever was there.
        auto s = std::make_shared<CKyrSegmentVavovuTest>(test.get());
        s->SetType(type);
        s->SetFatPercent(fat[type]);
        // Types 0 to 3 follow a step pattern, e.g. type 2 gets 1.4 kg fat mass, 7.0 FFM and 6.5
        // muscle; type 4 gets values of its own.
        s->SetFatMass(type == 4 ? 6.8f : 1.2f + type * 0.1f);
        s->SetFFM(type == 4 ? 30.1f : 9.0f - type);
        s->SetMuscleMass(type == 4 ? 28.4f : 8.5f - type);
        s->SetImpedance(impedance[type]);
        test->SetSegmentOfType(type, s);
    }
}

void AnalysisFixture::MakeSimple() {
    CKyrCompleteVavovuTest& t = *test;
    // Age, gender, body type, height, weight, fat percent, fat mass, FFM and TBW keep their
    // values.
    t.SetImpedance(kNoValue);
    t.SetBMI(kNoValueD);
    t.SetBMR(kNoValueD);
    t.SetMuscleMass(kNoValueD);
    t.SetBoneMass(kNoValueD);
    t.SetICW(kNoValueD);
    t.SetECW(kNoValueD);
    t.SetVisceralScore(kNoValue);
    t.SetMetabolicAge(kNoValue);
    t.SetRohrer(kNoValue);
    t.SetWaistCircum(kNoValueD);
    t.SetHipCircum(kNoValueD);
}
