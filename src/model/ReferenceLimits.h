#pragma once
// Reference limits that the analysis views and reports draw as coloured bands.
// A sex counts as male only when it is exactly "M"; every other text is female.
#include <string_view>

// Body water in percent of weight; the no-value mark when either mass is missing
// or the weight is not positive.
float HydrationPercent(float totalBodyWater, float weight);
// The normal band of HydrationPercent: 50 to 65 for men, 45 to 60 otherwise.
void HydrationNormalRange(std::string_view sex, int& low, int& high);
// Lower bounds of the bands too little fat, healthy, too much fat and obese,
// by sex and the age groups under 40, 40 to 59, 60 and over.
void FatPercentLimits(std::string_view sex, int age, int& first, int& second, int& third, int& fourth);
// Bounds of the waist-hip bands reduced, healthy, raised and high (five limits
// for four consecutive bands).
void WaistHipRatioLimits(std::string_view sex, float& first, float& second, float& third, float& fourth,
                         float& fifth);
