#include "model/Classification.h"

#include "model/Conversions.h"
#include "model/NoValue.h"
#include "model/ReferenceLimits.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kNotRated = 0;

bool IsMale(std::string_view sex) { return sex == "M"; }
bool IsAdult(int age) { return age > 17; }

// Six ascending thresholds t1..t6 of a seven-band scale with band 1 at the top.
using Thresholds = float[6];

// Every bound strict: above t6 -> 1, above t5 -> 2, ..., above t1 -> 6, else 7.
int BandAbove(float value, const Thresholds& t) {
    for (int i = 5; i >= 0; --i)
        if (value > t[i]) return 6 - i;
    return 7;
}

// With an inclusive middle band: above t6 -> 1, above t5 -> 2, above t4 -> 3,
// t3 to t4 -> 4, from t2 -> 5, from t1 -> 6, below t1 -> 7.
int BandAroundHealthy(float value, const Thresholds& t) {
    if (value > t[5]) return 1;
    if (value > t[4]) return 2;
    if (value > t[3]) return 3;
    if (value >= t[2]) return 4;
    if (value >= t[1]) return 5;
    if (value >= t[0]) return 6;
    return 7;
}

// part ÷ whole × 100 in single precision, or the no-value mark when it cannot be had.
float PercentOf(float part, float whole) {
    if (part == kNoValueF || whole == kNoValueF || !(whole > 0.0f)) return kNoValueF;
    return static_cast<float>(static_cast<double>(part) / whole * 100.0);
}

// Fat percent thresholds by sex and the adult age groups 18-39, 40-59, 60+.
const Thresholds& FatThresholds(std::string_view sex, int age) {
    static constexpr Thresholds kFat[2][3] = {
        {{14, 17, 21, 33, 39, 44}, {16, 19, 23, 34, 40, 45}, {17, 20, 24, 36, 42, 47}},  // women
        {{4, 6, 8, 20, 25, 30}, {6, 8, 11, 22, 28, 33}, {8, 10, 13, 25, 30, 35}},       // men
    };
    return kFat[IsMale(sex)][age < 40 ? 0 : age < 60 ? 1 : 2];
}

// Fat percent banded from the low end, as the two mass-based classifiers count.
int FatShareBand(float fatPercent, std::string_view sex, int age) {
    if (!IsAdult(age) || fatPercent == kNoValueF) return kNotRated;
    return 8 - BandAroundHealthy(fatPercent, FatThresholds(sex, age));
}

// Healthy weight in pounds per whole inch of height.
struct WeightRange {
    int low, high;
};
constexpr int kMenFirstInch = 62;
constexpr WeightRange kMenWeights[] = {{112, 141}, {115, 144}, {118, 148}, {121, 152}, {124, 156},
                                       {128, 161}, {132, 166}, {136, 170}, {140, 174}, {144, 179},
                                       {148, 184}, {152, 189}, {156, 194}, {160, 199}, {164, 204}};
constexpr int kWomenFirstInch = 58;
constexpr WeightRange kWomenWeights[] = {{92, 119},  {94, 122},  {96, 125},  {99, 128},  {102, 131},
                                         {105, 134}, {108, 138}, {111, 142}, {114, 146}, {118, 150},
                                         {122, 154}, {126, 158}, {130, 163}, {134, 168}, {138, 173}};
constexpr int kInchRows = 15;
static_assert(std::size(kMenWeights) == kInchRows && std::size(kWomenWeights) == kInchRows);

}  // namespace

int ClassifyHeight(int heightCm, std::string_view sex, int age) {
    if (!IsAdult(age) || heightCm == kNoValue) return kNotRated;
    static constexpr Thresholds kWomen = {146, 149, 151, 173, 175, 178};
    static constexpr Thresholds kMen = {158, 161, 164, 187, 190, 192};
    return BandAbove(static_cast<float>(heightCm), IsMale(sex) ? kMen : kWomen);
}

int ClassifyWeightForHeight(float weightKg, int heightCm, std::string_view sex) {
    if (weightKg == kNoValueF || heightCm == kNoValue) return kNotRated;
    // Whole inches at the program's 2.545 cm per inch, rounded half up.
    const int inches = static_cast<int>(heightCm * 0.39292730844793716 + 0.5);
    const int row = inches - (IsMale(sex) ? kMenFirstInch : kWomenFirstInch);
    if (row < 0 || row >= kInchRows) return kNotRated;
    const WeightRange r = IsMale(sex) ? kMenWeights[row] : kWomenWeights[row];
    const Thresholds t = {static_cast<float>(r.low - 20), static_cast<float>(r.low - 10),
                          static_cast<float>(r.low),      static_cast<float>(r.high),
                          static_cast<float>(r.high + 10), static_cast<float>(r.high + 20)};
    return BandAroundHealthy(KgToLb(weightKg), t);
}

int ClassifyImpedance(int) { return kNotRated; }

int ClassifyBmr(float) { return kNotRated; }

int ClassifyFatPercent(float fatPercent, std::string_view sex, int age) {
    if (!IsAdult(age) || fatPercent == kNoValueF) return kNotRated;
    return BandAroundHealthy(fatPercent, FatThresholds(sex, age));
}

int ClassifyFatMassPercent(float fatMass, float weight, std::string_view sex, int age) {
    return FatShareBand(PercentOf(fatMass, weight), sex, age);
}

int ClassifyFatFreeMassPercent(float fatFreeMass, float weight, std::string_view sex, int age) {
    if (fatFreeMass == kNoValueF || weight == kNoValueF || !(weight > 0.0f)) return kNotRated;
    const float fatPercent = static_cast<float>(100.0 - static_cast<double>(fatFreeMass) / weight * 100.0);
    return FatShareBand(fatPercent, sex, age);
}

int ClassifyBodyWaterPercent(float totalBodyWater, float weight, std::string_view sex) {
    return ClassifyHydration(PercentOf(totalBodyWater, weight), sex);
}

int ClassifyHydration(float bodyWaterPercent, std::string_view sex) {
    if (bodyWaterPercent == kNoValueF) return kNotRated;
    static constexpr Thresholds kWomen = {40, 45, 50, 60, 65, 70};
    static constexpr Thresholds kMen = {50, 55, 60, 70, 75, 80};
    return BandAroundHealthy(bodyWaterPercent, IsMale(sex) ? kMen : kWomen);
}

int ClassifyBmi(float bmi) {
    if (bmi == kNoValueF) return kNotRated;
    static constexpr Thresholds kBmi = {14, 16, 18.5f, 25, 30, 40};
    return BandAbove(bmi, kBmi);
}

int ClassifyVisceralScore(int rating) {
    if (rating == kNoValue) return kNotRated;
    return rating < 13 ? 1 : 2;
}

int ClassifyMetabolicAge(int metabolicAge, int age) {
    if (metabolicAge == kNoValue) return kNotRated;
    const int low = std::max(age - 5, 12);
    const int high = std::min(age + 5, 50);
    if (metabolicAge > high) return 3;
    return metabolicAge >= low ? 2 : 1;
}

int ClassifyWaistHipRatio(float ratio, std::string_view sex) {
    float first, second, third, fourth, fifth;
    WaistHipRatioLimits(sex, first, second, third, fourth, fifth);
    // Compared in single precision against the limits as drawn, so that a ratio
    // of exactly 1.15 is "1.15 and more".
    if (ratio < second) return 1;
    if (ratio < third) return 2;
    if (ratio < fourth) return 3;
    return 4;
}

int ClassifyMuscleMassRatio(float ratio) {
    // Single-precision bounds, so that a ratio that is 0.9 in float counts as 0.9.
    if (ratio < 0.5f) return 1;
    if (ratio < 0.9f) return 2;
    return 3;
}
