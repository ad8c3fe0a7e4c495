/*
 * Rates each quantity of a single test into one of the status balls by fixed or
 * reference-dependent bands. Each rule tests its bands in order and returns the first whose bounds
 * hold, or 7 when none does. ClassifyAll runs only the rules whose inputs the test has, so a
 * missing quantity stays at kNoStatus. FatStatus, HydrationStatus and WaistHipRatioStatus take
 * their bounds from the reference-limit functions, and the others use constants.
 */
#include "analysis/SingleTestStatus.h"

#include "model/CKyrVavovuTest.h"
#include "model/Conversions.h"
#include "model/ReferenceLimits.h"

#include <algorithm>

namespace {

// Rules take the first band whose bounds hold; a value outside all is 7.
constexpr int kOutside = 7;

// Overloads let ClassifyAll test double and int fields alike; the meaning of a present value is
// left to HasValue.
bool Present(double v) { return HasValue(v); }
bool Present(int v) { return HasValue(v); }

}  // namespace

std::string SexOfPerson(const CKyrCompleteVavovuTest& test) {
    // A test without a person falls back to its own Gender field.
    return test.Person ? test.Person->Sex : test.Gender;
}

bool HasImpedance(const CKyrCompleteVavovuTest& test) {
    // The test itself is delegated to ImpedanceMeasured.
    return ImpedanceMeasured(test.Impedance);
}

int FatStatus(double f, const std::string& sex, int age) {
    int a = 0, b = 0, c = 0, d = 0;
    // Fills the four bounds by sex and age; the upper edge of the last band is fixed at 50
    // whatever the limits are.
    FatPercentLimits(sex, age, a, b, c, d);
    if (a <= f && f < b) return 0;
    if (b <= f && f < c) return 3;
    if (c <= f && f < d) return 4;
    if (d <= f && f < 50) return 6;
    return kOutside;
}

// Example: 27.3 lies in [25, 30) and gives 2; 9 or 50 fits no band and gives 7.
int BmiStatus(double b) {
    if (10 <= b && b < 18.5) return 0;
    if (18.5 <= b && b < 25) return 3;
    if (25 <= b && b < 30) return 2;
    if (30 <= b && b < 35) return 4;
    if (35 <= b && b < 40) return 5;
    if (40 <= b && b < 50) return 6;
    return kOutside;
}

int BmrStatus(double bmrKJ) {
    // The kJ value is truncated to an int before conversion, so fractions of a kJ are dropped; the
    // bands are in kcal, and only the top one includes its upper end.
    const float k = KJToKcal(static_cast<int>(bmrKJ));
    if (100 <= k && k < 500) return 6;
    if (500 <= k && k < 750) return 5;
    if (750 <= k && k < 1008) return 4;
    if (1008 <= k && k < 2016) return 3;
    if (2016 <= k && k < 2750) return 2;
    if (2750 <= k && k < 3500) return 1;
    if (3500 <= k && k <= 5000) return 0;
    return kOutside;
}

// Example: 450 lies in [325, 600) and gives 3; 900 still gives 6, and 901 gives 7.
int ImpedanceStatus(int i) {
    if (150 <= i && i < 200) return 0;
    if (200 <= i && i < 275) return 1;
    if (275 <= i && i < 325) return 2;
    if (325 <= i && i < 600) return 3;
    if (600 <= i && i < 675) return 4;
    if (675 <= i && i < 800) return 5;
    if (800 <= i && i <= 900) return 6;
    return kOutside;
}

int HydrationStatus(double totalBodyWater, double weight, const std::string& sex) {
    // The band is found from the hydration percent of weight, not from the raw water value; up to
    // 10 points below the normal range gives 6, and up to 10 above gives 0.
    const float h = HydrationPercent(static_cast<float>(totalBodyWater), static_cast<float>(weight));
    int low = 0, high = 0;
    HydrationNormalRange(sex, low, high);
    if (low - 10 <= h && h < low) return 6;
    if (low <= h && h <= high) return 3;
    if (high < h && h <= high + 10) return 0;
    return kOutside;
}

int WaistHipRatioStatus(double waist, double hip, const std::string& gender) {
    // HipCircum is positive on every call from ClassifyAll, and the ratio is rounded to float
    // before the comparisons.
    const float r = static_cast<float>(waist / hip);
    float l1 = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0;
    WaistHipRatioLimits(gender, l1, l2, l3, l4, l5);
    if (l1 <= r && r < l2) return 1;
    if (l2 <= r && r < l3) return 3;
    if (l3 <= r && r < l4) return 5;
    if (l4 <= r && r <= l5) return 6;
    return kOutside;
}

int MetabolicAgeStatus(int m, int age) {
    // The normal band is age ±5, clipped to 12..50. Example: age 48 gives 43..50, so 50 gives 3
    // and 51 gives 7; age 10 gives 12..15, which leaves the band for 1 empty.
    const int low = std::max(age - 5, 12);
    const int high = std::min(age + 5, 50);
    if (12 <= m && m < low) return 1;
    if (low <= m && m <= high) return 3;
    if (high < m && m <= 50) return 5;
    return kOutside;
}

int VisceralStatus(int v) {
    // 0, a negative value or 60 and above fall outside both bands and give 7.
    if (1 <= v && v <= 12) return 3;
    if (13 <= v && v <= 59) return 6;
    return kOutside;
}

int MuscleMassStatus(double muscleMass, double weight) {
    // Muscle mass as a percent of body weight. Example: 35 of 70 is 50 and gives 3.
    const float p = static_cast<float>(muscleMass / weight * 100.0);
    if (44 <= p && p < 50) return 0;
    if (50 <= p && p <= 90) return 3;
    if (90 < p && p <= 96) return 5;
    return kOutside;
}

SingleTestStatus ClassifyAll(const CKyrCompleteVavovuTest& t) {
    const std::string sex = SexOfPerson(t);
    // Hydration and muscle mass divide by weight, so both need a positive weight and not just a
    // present one.
    const bool weighed = Present(t.Weight) && t.Weight > 0;
    SingleTestStatus s;
    if (Present(t.FatPercent) && Present(t.AgeInTest)) s.Fat = FatStatus(t.FatPercent, sex, t.AgeInTest);
    if (Present(t.BMI)) s.Bmi = BmiStatus(t.BMI);
    if (Present(t.BMR)) s.Bmr = BmrStatus(t.BMR);
    if (HasImpedance(t)) s.Impedance = ImpedanceStatus(t.Impedance);
    if (Present(t.TBW) && weighed) s.Hydration = HydrationStatus(t.TBW, t.Weight, sex);
    // The hip check keeps the ratio's divisor positive; the rule goes by the test's Gender field
    // rather than by SexOfPerson.
    if (Present(t.WaistCircum) && Present(t.HipCircum) && t.HipCircum > 0)
        s.WaistHipRatio = WaistHipRatioStatus(t.WaistCircum, t.HipCircum, t.Gender);
    if (Present(t.MetabolicAge) && Present(t.AgeInTest))
        s.MetabolicAge = MetabolicAgeStatus(t.MetabolicAge, t.AgeInTest);
    if (Present(t.VisceralScore)) s.Visceral = VisceralStatus(t.VisceralScore);
    if (Present(t.MuscleMass) && weighed) s.MuscleMass = MuscleMassStatus(t.MuscleMass, t.Weight);
    return s;
}
