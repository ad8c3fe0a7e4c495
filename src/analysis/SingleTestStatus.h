#pragma once
// The status icon of each rated quantity of the single-test view: an index into
// the view's eight balls (0 blue, 1 light blue, 2 light green, 3 green,
// 4 yellow, 5 orange, 6 red, 7 black: outside every class) or -1, no icon.
// A quantity the test lacks gets no icon rather than a rating.
#include <string>

class CKyrCompleteVavovuTest;

inline constexpr int kNoStatus = -1;

struct SingleTestStatus {
    int Fat = kNoStatus;
    int Bmi = kNoStatus;
    int Bmr = kNoStatus;
    int Impedance = kNoStatus;
    int Hydration = kNoStatus;
    int WaistHipRatio = kNoStatus;
    int MetabolicAge = kNoStatus;
    int Visceral = kNoStatus;
    int MuscleMass = kNoStatus;
};

// The sex the reference limits go by: the person's, or the test's own when the
// test has no person.
std::string SexOfPerson(const CKyrCompleteVavovuTest& test);
// True when the test carries a whole-body impedance (the models without one
// deliver 1).
bool HasImpedance(const CKyrCompleteVavovuTest& test);

SingleTestStatus ClassifyAll(const CKyrCompleteVavovuTest& test);

// The rules one by one, on present values.
int FatStatus(double fatPercent, const std::string& sex, int age);
int BmiStatus(double bmi);
int BmrStatus(double bmrKJ);
int ImpedanceStatus(int impedance);
int HydrationStatus(double totalBodyWater, double weight, const std::string& sex);
int WaistHipRatioStatus(double waist, double hip, const std::string& gender);
int MetabolicAgeStatus(int metabolicAge, int age);
int VisceralStatus(int rating);
int MuscleMassStatus(double muscleMass, double weight);
