#include "model/Conversions.h"
#include "model/NoValue.h"
#include "model/ReferenceLimits.h"

#include <gtest/gtest.h>
#include <string>

// Feet and inches go to centimetres at 2.545 cm per inch (stored heights rely on
// it) and come back at 30.48 cm per foot and 2.54 cm per inch.
TEST(Conversions, FeetAndInchesToCentimetres) {
    struct Case {
        int feet, inches, cm;
    } const cases[] = {
        {0, 0, 0},    {5, 10, 178},  // 70 in -> 178.15
        {6, 0, 183},                 // 72 in -> 183.24, where 2.54 cm per inch would give 182
        {5, 0, 152},  {0, 1, 2},
        {4, 24, 183},                // inches beyond 11 still count as inches
        {16, 8, 509},                // 200 in is exactly 509 cm, not cut to 508
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeetInchesToCm(c.feet, c.inches), c.cm) << c.feet << " ft " << c.inches << " in";
}

TEST(Conversions, CentimetresToFeetAndNearestInch) {
    struct Case {
        int cm, feet, inches;
    } const cases[] = {
        {0, 0, 0},    {178, 5, 10}, {183, 6, 0}, {170, 5, 7}, {160, 5, 3}, {151, 4, 11},
        {182, 6, 0},  // 5 ft 11.65 in rounds to 12 in and carries into the next foot
        {152, 5, 0},  // likewise 4 ft 12 in
        {30, 1, 0},   {31, 1, 0},
    };
    for (const auto& c : cases) {
        int feet = -1, inches = -1;
        CmToFeetInches(c.cm, feet, inches);
        EXPECT_EQ(feet, c.feet) << c.cm << " cm";
        EXPECT_EQ(inches, c.inches) << c.cm << " cm";
    }
}

// A height typed in feet and inches shows again as the same feet and inches for
// every adult height, although the two factors differ.
TEST(Conversions, FeetAndInchesSurviveTheRoundTrip) {
    for (int total = 4 * 12; total <= 8 * 12; ++total) {
        int feet = 0, inches = 0;
        CmToFeetInches(FeetInchesToCm(total / 12, total % 12), feet, inches);
        EXPECT_EQ(feet * 12 + inches, total) << total << " in";
    }
}

TEST(Conversions, PoundsAndKilocalories) {
    EXPECT_FLOAT_EQ(KgToLb(45.4f), 100.0f);  // 0.454 kg per pound, not 0.45359237
    EXPECT_FLOAT_EQ(LbToKg(100.0f), 45.4f);
    EXPECT_FLOAT_EQ(KgToLb(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(KgToLb(70.0f), 154.18502f);
    EXPECT_FLOAT_EQ(KJToKcal(4184), 1000.0f);
    EXPECT_FLOAT_EQ(KJToKcal(7000), 1673.04f);
    EXPECT_FLOAT_EQ(KJToKcal(0), 0.0f);
    for (float kg : {0.5f, 45.4f, 70.0f, 123.4f, 250.0f})
        EXPECT_NEAR(LbToKg(KgToLb(kg)), kg, 1e-4f) << kg;
}

// A missing quantity must stay missing after conversion; -999 kg must not show
// up as -2200.4 lb.
TEST(Conversions, PassTheNoValueMarkThrough) {
    EXPECT_EQ(KgToLb(kNoValueF), kNoValueF);
    EXPECT_EQ(LbToKg(kNoValueF), kNoValueF);
    EXPECT_EQ(KgToLb(static_cast<float>(kNoValueD)), kNoValueF);  // as records hold it
    EXPECT_EQ(KJToKcal(kNoValue), kNoValueF);
    EXPECT_EQ(KJToKcal(static_cast<int>(kNoValueD)), kNoValueF);  // a missing BMR cut to kJ
    EXPECT_EQ(FeetInchesToCm(kNoValue, 0), kNoValue);
    EXPECT_EQ(FeetInchesToCm(5, kNoValue), kNoValue);
    int feet = 0, inches = 0;
    CmToFeetInches(kNoValue, feet, inches);
    EXPECT_EQ(feet, kNoValue);
    EXPECT_EQ(inches, kNoValue);
}

TEST(ReferenceLimits, HydrationPercentAndItsNormalRange) {
    EXPECT_FLOAT_EQ(HydrationPercent(42.0f, 70.0f), 60.0f);
    EXPECT_FLOAT_EQ(HydrationPercent(35.5f, 71.0f), 50.0f);
    // Nothing to compute: missing masses or no weight give the no-value mark, not
    // a huge or infinite percentage.
    EXPECT_EQ(HydrationPercent(kNoValueF, 70.0f), kNoValueF);
    EXPECT_EQ(HydrationPercent(42.0f, kNoValueF), kNoValueF);
    EXPECT_EQ(HydrationPercent(42.0f, 0.0f), kNoValueF);
    EXPECT_EQ(HydrationPercent(0.0f, 0.0f), kNoValueF);

    struct Case {
        const char* sex;
        int low, high;
    } const cases[] = {{"M", 50, 65}, {"F", 45, 60}, {"", 45, 60}, {"m", 45, 60}, {"M ", 45, 60}};
    for (const auto& c : cases) {
        int low = 0, high = 0;
        HydrationNormalRange(c.sex, low, high);
        EXPECT_EQ(low, c.low) << '"' << c.sex << '"';
        EXPECT_EQ(high, c.high) << '"' << c.sex << '"';
    }
}

TEST(ReferenceLimits, FatPercentLimitsBySexAndAgeGroup) {
    struct Case {
        const char* sex;
        int age;
        int limits[4];
    } const cases[] = {
        {"M", 0, {0, 8, 20, 25}},    {"M", 39, {0, 8, 20, 25}},   {"M", 40, {0, 11, 22, 28}},
        {"M", 59, {0, 11, 22, 28}},  {"M", 60, {0, 13, 25, 30}},  {"M", 99, {0, 13, 25, 30}},
        {"F", 18, {0, 21, 33, 39}},  {"F", 39, {0, 21, 33, 39}},  {"F", 40, {0, 23, 34, 40}},
        {"F", 59, {0, 23, 34, 40}},  {"F", 60, {0, 24, 36, 42}},  {"m", 30, {0, 21, 33, 39}},
        {"", 45, {0, 23, 34, 40}},
    };
    for (const auto& c : cases) {
        int l[4] = {-1, -1, -1, -1};
        FatPercentLimits(c.sex, c.age, l[0], l[1], l[2], l[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(l[i], c.limits[i]) << '"' << c.sex << "\" age " << c.age << " limit " << i + 1;
    }
}

TEST(ReferenceLimits, WaistHipRatioLimitsBySex) {
    struct Case {
        const char* sex;
        float limits[5];
    } const cases[] = {
        {"M", {0.4f, 0.5f, 1.0f, 1.15f, 1.25f}},
        {"F", {0.2125f, 0.4f, 0.85f, 1.0f, 1.0875f}},
        {"x", {0.2125f, 0.4f, 0.85f, 1.0f, 1.0875f}},
    };
    for (const auto& c : cases) {
        float l[5] = {};
        WaistHipRatioLimits(c.sex, l[0], l[1], l[2], l[3], l[4]);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(l[i], c.limits[i]) << c.sex << " limit " << i + 1;
    }
}
