#pragma once
// Bands that the comparison view colours each test's point with. The result is a
// small number: 1 to 7 (or 1 to 4, 1 to 3, 1 to 2 on the shorter scales) and 0
// for "not rated". Which end band 1 is depends on the quantity (noted below).
//
// Shared rules: a sex counts as male only when it is exactly "M"; the height and
// fat classifiers rate only adults (0 for an age of 17 or less); and a quantity
// that carries the no-value mark, or a percentage whose weight is not positive,
// is not rated (0) rather than falling into an extreme band.
#include <string_view>

// Band 1 is the tallest.
int ClassifyHeight(int heightCm, std::string_view sex, int age);
// Against a healthy weight range in pounds per inch of height; band 1 is the
// heaviest; 0 outside the table (men 62 to 76 in, women 58 to 72 in).
int ClassifyWeightForHeight(float weightKg, int heightCm, std::string_view sex);
// Impedance and BMR are never rated.
int ClassifyImpedance(int impedance);
int ClassifyBmr(float bmr);
// Band 1 is the highest fat percent.
int ClassifyFatPercent(float fatPercent, std::string_view sex, int age);
// These two derive the fat percent from the masses and count from the lowest
// share: the same fat percent gets band 8 - b of ClassifyFatPercent's b.
int ClassifyFatMassPercent(float fatMass, float weight, std::string_view sex, int age);
int ClassifyFatFreeMassPercent(float fatFreeMass, float weight, std::string_view sex, int age);
// Band 1 is the highest share of body water.
int ClassifyBodyWaterPercent(float totalBodyWater, float weight, std::string_view sex);
int ClassifyHydration(float bodyWaterPercent, std::string_view sex);
// Band 1 is the highest BMI.
int ClassifyBmi(float bmi);
// 1 below 13, 2 from 13.
int ClassifyVisceralScore(int rating);
// 1 younger than the age band around the person's age, 2 inside, 3 older.
int ClassifyMetabolicAge(int metabolicAge, int age);
// Band 1 is the lowest ratio; bounds from WaistHipRatioLimits.
int ClassifyWaistHipRatio(float ratio, std::string_view sex);
// Muscle mass divided by weight; band 1 is the lowest.
int ClassifyMuscleMassRatio(float ratio);
