/*
 * Supplies the numeric limits that the analysis views draw as bands, picking each table row by sex
 * and, for fat, also by age group. HydrationPercent gives the value that HydrationNormalRange
 * bounds.
 */
#include "model/ReferenceLimits.h"

#include "model/NoValue.h"

namespace {

bool IsMale(std::string_view sex) { return sex == "M"; }

// Age groups of the fat limits: under 40, 40 to 59, 60 and over.
int AgeGroup(int age) { return age < 40 ? 0 : age < 60 ? 1 : 2; }

}  // namespace

float HydrationPercent(float totalBodyWater, float weight) {
    // The negated test also refuses a NaN weight. For example, 40 kg of water in 80 kg of weight
    // gives 50.
    if (totalBodyWater == kNoValueF || weight == kNoValueF || !(weight > 0.0f)) return kNoValueF;
    return static_cast<float>(static_cast<double>(totalBodyWater) / weight * 100.0);
}

void HydrationNormalRange(std::string_view sex, int& low, int& high) {
    low = IsMale(sex) ? 50 : 45;
    high = IsMale(sex) ? 65 : 60;
}

void FatPercentLimits(std::string_view sex, int age, int& first, int& second, int& third, int& fourth) {
    // Indexed by IsMale as 0 or 1, then by AgeGroup; the first limit is 0 in every row.
    static constexpr int kLimits[2][3][4] = {
        {{0, 21, 33, 39}, {0, 23, 34, 40}, {0, 24, 36, 42}},  // women
        {{0, 8, 20, 25}, {0, 11, 22, 28}, {0, 13, 25, 30}},   // men
    };
    const int* l = kLimits[IsMale(sex)][AgeGroup(age)];
    first = l[0];
    second = l[1];
    third = l[2];
    fourth = l[3];
}

void WaistHipRatioLimits(std::string_view sex, float& first, float& second, float& third, float& fourth,
                         float& fifth) {
    static constexpr float kLimits[2][5] = {
        {0.2125f, 0.4f, 0.85f, 1.0f, 1.0875f},  // women
        {0.4f, 0.5f, 1.0f, 1.15f, 1.25f},        // men
    };
    const float* l = kLimits[IsMale(sex)];
    first = l[0];
    second = l[1];
    third = l[2];
    fourth = l[3];
    fifth = l[4];
}
