/*
 * Checks the functions that turn a measurement, with sex and age, into a band number, where 0
 * means not rated. Most scales have seven bands, with band 1 at the high end. EdgesAroundHealthy
 * builds the values on and just beside six thresholds, so a test can walk every edge. Fat and
 * weight-for-height scales pick their thresholds by sex, by age group or by height in inches. The
 * cases also pin that only the exact text "M" counts as male, that ages under 18 and the no-value
 * mark give 0, and where single-precision rounding lands on an edge.
 */
#include "model/Classification.h"
#include "model/Conversions.h"
#include "model/NoValue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One value and the band it must get.
struct Edge {
    float value;
    int band;
};

// The edges of a seven-band scale with an inclusive middle band, from six
// ascending thresholds: each threshold and a step beside it on the other side.
std::vector<Edge> EdgesAroundHealthy(const float (&t)[6], float step) {
    // Read in order, the pairs say: above t[5] is band 1, above t[4] up to t[5] band 2, above t[3]
    // up to t[4] band 3, t[2] through t[3] inclusive band 4, t[1] up to below t[2] band 5, t[0] up
    // to below t[1] band 6, and below t[0] band 7. For men of 18 to 39 ({4, 6, 8, 20, 25, 30},
    // step 0.1) that gives 30.1 → 1, 20.1 → 3, 20 → 4, 8 → 4 and 7.9 → 5.
    return {{t[5] + step, 1}, {t[5], 2}, {t[4] + step, 2}, {t[4], 3}, {t[3] + step, 3},
            {t[3], 4},        {t[2], 4}, {t[2] - step, 5}, {t[1], 5}, {t[1] - step, 6},
            {t[0], 6},        {t[0] - step, 7}};
}

struct FatRow {
    const char* sex;
    int youngest, oldest;  // the age group, both ends
    // Six ascending thresholds in the order EdgesAroundHealthy reads them; t[2] and t[3] bound the
    // inclusive band 4.
    float t[6];
};

// Thresholds by sex and age group, as the reference tables give them.
const FatRow kFatRows[] = {
    {"M", 18, 39, {4, 6, 8, 20, 25, 30}},    {"M", 40, 59, {6, 8, 11, 22, 28, 33}},
    {"M", 60, 120, {8, 10, 13, 25, 30, 35}}, {"F", 18, 39, {14, 17, 21, 33, 39, 44}},
    {"F", 40, 59, {16, 19, 23, 34, 40, 45}}, {"F", 60, 120, {17, 20, 24, 36, 42, 47}},
};

}  // namespace

// The cases fix the men's bands as 193 and up → 1, 191–192 → 2, 188–190 → 3, 165–187 → 4, 162–164
// → 5, 159–161 → 6 and 158 and below → 7. The women's are 179 → 1, 176–178 → 2, 174–175 → 3,
// 152–173 → 4, 150–151 → 5, 147–149 → 6 and 146 → 7. At 180 cm, "m" and "" get band 1, the women's
// answer, where a man would be in band 4.
TEST(Classification, HeightByBandEdgesAndSex) {
    struct Case {
        int cm;
        const char* sex;
        int band;
    } const cases[] = {
        {193, "M", 1}, {192, "M", 2}, {191, "M", 2}, {190, "M", 3}, {188, "M", 3}, {187, "M", 4},
        {165, "M", 4}, {164, "M", 5}, {162, "M", 5}, {161, "M", 6}, {159, "M", 6}, {158, "M", 7},
        {179, "F", 1}, {178, "F", 2}, {176, "F", 2}, {175, "F", 3}, {174, "F", 3}, {173, "F", 4},
        {152, "F", 4}, {151, "F", 5}, {150, "F", 5}, {149, "F", 6}, {147, "F", 6}, {146, "F", 7},
        {180, "m", 1},  // only "M" is male
        {180, "", 1},
    };
    for (const auto& c : cases) {
        // Ages 30 and 18 must give the same band, while 17 gives 0 for every height, so rating
        // starts at 18.
        EXPECT_EQ(ClassifyHeight(c.cm, c.sex, 30), c.band) << c.cm << " cm " << c.sex;
        EXPECT_EQ(ClassifyHeight(c.cm, c.sex, 18), c.band) << c.cm << " cm " << c.sex;
        EXPECT_EQ(ClassifyHeight(c.cm, c.sex, 17), 0) << "children are not rated";
    }
    EXPECT_EQ(ClassifyHeight(kNoValue, "M", 30), 0);
}

TEST(Classification, FatPercentFromTheHighEnd) {
    for (const auto& row : kFatRows) {
        // Both ends of each age group are tried, so a group boundary that is off by one year shows
        // up as a wrong band.
        for (int age : {row.youngest, row.oldest}) {
            for (const Edge& e : EdgesAroundHealthy(row.t, 0.1f))
                EXPECT_EQ(ClassifyFatPercent(e.value, row.sex, age), e.band)
                    << row.sex << " age " << age << " fat " << e.value;
            EXPECT_EQ(ClassifyFatPercent(20.0f, row.sex, 17), 0);
        }
    }
    // 20 is t[3] for men of 18 to 39, so it stays in the inclusive band 4. 20.5 passes that
    // threshold and drops to 3, yet at 40 the next row's t[3] of 22 holds it in band 4. Read as a
    // woman (t[1] = 17, t[2] = 21), 20.5 is below the healthy band and gets band 5.
    EXPECT_EQ(ClassifyFatPercent(20.0f, "M", 39), 4);
    EXPECT_EQ(ClassifyFatPercent(20.5f, "M", 39), 3);
    EXPECT_EQ(ClassifyFatPercent(20.5f, "M", 40), 4);  // the next age group
    EXPECT_EQ(ClassifyFatPercent(20.5f, "m", 39), 5);  // counted as a woman
    EXPECT_EQ(ClassifyFatPercent(kNoValueF, "M", 39), 0);
}

// Fat mass and fat-free mass give the fat percent of the weight, banded from the
// low end: band 8 - b where ClassifyFatPercent gives b.
TEST(Classification, FatFromMassesFromTheLowEnd) {
    for (const auto& row : kFatRows) {
        for (int age : {row.youngest, row.oldest}) {
            // Masses of 100 kg and half percents stay exact in single precision.
            for (const Edge& e : EdgesAroundHealthy(row.t, 0.5f)) {
                const float weight = 100.0f;
                EXPECT_EQ(ClassifyFatMassPercent(e.value, weight, row.sex, age), 8 - e.band)
                    << row.sex << " age " << age << " fat " << e.value;
                // Weight minus the fat, passed as fat-free mass, must land on the same band, so
                // the two functions agree on the fat percent of one body.
                EXPECT_EQ(ClassifyFatFreeMassPercent(weight - e.value, weight, row.sex, age), 8 - e.band)
                    << row.sex << " age " << age << " fat " << e.value;
            }
            // Age 17 gives 0 for both mass functions, as it does for the percent.
            EXPECT_EQ(ClassifyFatMassPercent(10.0f, 80.0f, row.sex, 17), 0);
            EXPECT_EQ(ClassifyFatFreeMassPercent(70.0f, 80.0f, row.sex, 17), 0);
        }
    }
    // 20.5 kg of 100 kg is 20.5 %, above t[3] = 20 for men of 18 to 39, so fat-percent band 3 and
    // here 8 - 3 = 5.
    EXPECT_EQ(ClassifyFatMassPercent(20.5f, 100.0f, "M", 39), 5);
    // 75 kg fat-free of 100 kg leaves 25 % fat. For women of 40 to 59 that lies in 23 to 34, band
    // 4, and 8 - 4 is again 4.
    EXPECT_EQ(ClassifyFatFreeMassPercent(75.0f, 100.0f, "F", 45), 4);
    // Exactly on the edges of the healthy band once the percentage is in single precision.
    EXPECT_EQ(ClassifyFatMassPercent(14.0f, 70.0f, "M", 30), 4);        // 20 %
    EXPECT_EQ(ClassifyFatFreeMassPercent(56.0f, 70.0f, "M", 30), 4);    // 20 %
}

// Besides the no-value mark in any input, a weight of 0 must give 0 rather than a band derived
// from dividing by zero.
TEST(Classification, MissingMassesAreNotRated) {
    EXPECT_EQ(ClassifyFatMassPercent(kNoValueF, 70.0f, "M", 30), 0);
    EXPECT_EQ(ClassifyFatMassPercent(14.0f, kNoValueF, "M", 30), 0);
    EXPECT_EQ(ClassifyFatMassPercent(14.0f, 0.0f, "M", 30), 0);
    EXPECT_EQ(ClassifyFatFreeMassPercent(kNoValueF, 70.0f, "M", 30), 0);
    EXPECT_EQ(ClassifyFatFreeMassPercent(56.0f, 0.0f, "M", 30), 0);
    EXPECT_EQ(ClassifyBodyWaterPercent(kNoValueF, 70.0f, "M"), 0);
    EXPECT_EQ(ClassifyBodyWaterPercent(42.0f, 0.0f, "M"), 0);
    EXPECT_EQ(ClassifyHydration(kNoValueF, "F"), 0);
    EXPECT_EQ(ClassifyBmi(kNoValueF), 0);
    EXPECT_EQ(ClassifyVisceralScore(kNoValue), 0);
    EXPECT_EQ(ClassifyMetabolicAge(kNoValue, 40), 0);
    EXPECT_EQ(ClassifyWeightForHeight(kNoValueF, 178, "M"), 0);
    EXPECT_EQ(ClassifyWeightForHeight(70.0f, kNoValue, "M"), 0);
}

TEST(Classification, BodyWaterFromTheHighEnd) {
    struct Row {
        const char* sex;
        float t[6];
    } const rows[] = {{"M", {50, 55, 60, 70, 75, 80}}, {"F", {40, 45, 50, 60, 65, 70}},
                      {"", {40, 45, 50, 60, 65, 70}}};
    // The empty-sex row repeats the women's thresholds, so any text but "M" must read as female
    // here too.
    for (const auto& row : rows) {
        for (const Edge& e : EdgesAroundHealthy(row.t, 0.1f)) {
            EXPECT_EQ(ClassifyHydration(e.value, row.sex), e.band) << row.sex << ' ' << e.value;
            // The same percentage derived from the masses.
            EXPECT_EQ(ClassifyBodyWaterPercent(e.value * 0.5f, 50.0f, row.sex), e.band)
                << row.sex << ' ' << e.value;
        }
    }
    // 42 of 70 kg is 60 %, exactly the men's t[2], so it falls in the inclusive band 4. 35 of 70
    // kg is 50 %, the women's t[2].
    EXPECT_EQ(ClassifyBodyWaterPercent(42.0f, 70.0f, "M"), 4);  // 60 %
    EXPECT_EQ(ClassifyBodyWaterPercent(35.0f, 70.0f, "F"), 4);  // 50 %
}

TEST(Classification, BmiFromTheHighEnd) {
    // Unlike EdgesAroundHealthy, each BMI threshold falls in the higher-numbered band: 40 → 2, 30
    // → 3, 25 → 4, 18.5 → 5, 16 → 6 and 14 → 7. The healthy band 4 therefore runs from above 18.5
    // up to 25, and 0 is band 7, not unrated.
    const Edge edges[] = {{40.01f, 1}, {40.0f, 2}, {30.01f, 2}, {30.0f, 3}, {25.01f, 3},
                          {25.0f, 4},  {18.51f, 4}, {18.5f, 5}, {16.01f, 5}, {16.0f, 6},
                          {14.01f, 6}, {14.0f, 7}, {0.0f, 7}};
    for (const Edge& e : edges) EXPECT_EQ(ClassifyBmi(e.value), e.band) << e.value;
}

TEST(Classification, ShortScales) {
    // Visceral scores of 1 to 12 give band 1; 13 and 59 both give band 2.
    EXPECT_EQ(ClassifyVisceralScore(1), 1);
    EXPECT_EQ(ClassifyVisceralScore(12), 1);
    EXPECT_EQ(ClassifyVisceralScore(13), 2);
    EXPECT_EQ(ClassifyVisceralScore(59), 2);

    struct Case {
        int metabolicAge, age, band;
    } const cases[] = {
        {10, 15, 1}, {11, 15, 1}, {12, 15, 2}, {20, 15, 2}, {21, 15, 3},  // low held at 12
        {34, 40, 1}, {35, 40, 2}, {45, 40, 2}, {46, 40, 3},
        {44, 50, 1}, {45, 50, 2}, {50, 50, 2}, {51, 50, 3},  // high held at 50
        {50, 60, 1}, {52, 60, 3}, {56, 60, 3},               // low above high: only 1 or 3
    };
    // The cases fit a range from age - 5 to age + 5, with the low end raised to at least 12 and
    // the high end cut to at most 50. Below the range is band 1, inside it band 2 and above it
    // band 3. At age 60 the range would run from 55 to 50, and 52, both below 55 and above 50,
    // gets 3, so being above the high end wins.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMetabolicAge(c.metabolicAge, c.age), c.band)
            << c.metabolicAge << " at age " << c.age;

    // Below 0.5 is band 1, 0.5 up to below 0.9 is band 2, and 0.9 and above is band 3.
    const Edge muscle[] = {{0.0f, 1}, {0.49f, 1}, {0.5f, 2}, {0.89f, 2}, {0.9f, 3}, {1.0f, 3}};
    for (const Edge& e : muscle) EXPECT_EQ(ClassifyMuscleMassRatio(e.value), e.band) << e.value;
    // A ratio that is 0.9 in single precision is "0.9 and more".
    EXPECT_EQ(ClassifyMuscleMassRatio(static_cast<float>(63.0 / 70.0)), 3);

    // Impedance and BMR give 0 for ordinary values too, not only for 0 and the no-value mark, so
    // neither scale is expected to yield a band.
    for (int impedance : {kNoValue, 0, 450, 900}) EXPECT_EQ(ClassifyImpedance(impedance), 0);
    for (float bmr : {kNoValueF, 0.0f, 7000.0f}) EXPECT_EQ(ClassifyBmr(bmr), 0);
}

// For men, below 0.5 is band 1, then band 2 up to below 1.0, band 3 up to below 1.15, and band 4
// from 1.15 on, with 1.25 and 2.0 still in band 4. Women use 0.4, 0.85 and 1.0 the same way. "m"
// reads as female (1.05 → 4, 0.9 → 3, where a man would get 3 and 2).
TEST(Classification, WaistHipRatioFromTheLowEnd) {
    struct Case {
        float ratio;
        const char* sex;
        int band;
    } const cases[] = {
        {0.49f, "M", 1}, {0.5f, "M", 2},  {0.99f, "M", 2}, {1.0f, "M", 3},
        {1.149f, "M", 3}, {1.15f, "M", 4}, {1.25f, "M", 4}, {2.0f, "M", 4},
        {0.39f, "F", 1}, {0.4f, "F", 2},  {0.849f, "F", 2}, {0.85f, "F", 3},
        {0.99f, "F", 3}, {1.0f, "F", 4},  {1.05f, "F", 4},  {1.0875f, "F", 4}, {1.5f, "F", 4},
        {1.05f, "m", 4}, {0.9f, "m", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyWaistHipRatio(c.ratio, c.sex), c.band) << c.ratio << ' ' << c.sex;
    // As the view computes it: waist ÷ hip, stored in single precision.
    EXPECT_EQ(ClassifyWaistHipRatio(static_cast<float>(115.0 / 100.0), "M"), 4);
    EXPECT_EQ(ClassifyWaistHipRatio(static_cast<float>(85.0 / 100.0), "F"), 3);
}

namespace {

// A weight in kilograms whose KgToLb is exactly `pounds`, to sit on a band edge;
// 0 when no single-precision weight converts to exactly that many pounds.
float KgForPounds(float pounds) {
    float kg = LbToKg(pounds);
    // The steps search from eight floats below to seven floats above the direct conversion: eight
    // toward zero, then sixteen upward. Rounding in LbToKg and KgToLb can leave the exact weight a
    // few floats off on either side.
    for (int i = 0; i < 8; ++i) kg = std::nextafter(kg, 0.0f);
    for (int i = 0; i < 16; ++i, kg = std::nextafter(kg, 1000.0f))
        if (KgToLb(kg) == pounds) return kg;
    // None of the sixteen candidates converts exactly; the caller counts such an edge as tried but
    // not hit.
    return 0.0f;
}

struct WeightRow {
    // A height in whole inches, with the lowest and highest healthy weight in pounds.
    int inches, low, high;
};
// The men's rows cover 62 to 76 in and the women's 58 to 72 in, one row per inch.
const WeightRow kMen[] = {{62, 112, 141}, {63, 115, 144}, {64, 118, 148}, {65, 121, 152},
                          {66, 124, 156}, {67, 128, 161}, {68, 132, 166}, {69, 136, 170},
                          {70, 140, 174}, {71, 144, 179}, {72, 148, 184}, {73, 152, 189},
                          {74, 156, 194}, {75, 160, 199}, {76, 164, 204}};
const WeightRow kWomen[] = {{58, 92, 119},   {59, 94, 122},   {60, 96, 125},   {61, 99, 128},
                            {62, 102, 131},  {63, 105, 134},  {64, 108, 138},  {65, 111, 142},
                            {66, 114, 146},  {67, 118, 150},  {68, 122, 154},  {69, 126, 158},
                            {70, 130, 163},  {71, 134, 168},  {72, 138, 173}};

}  // namespace

TEST(Classification, WeightForHeightAtEveryInchAndEdge) {
    // edges counts every edge tried; hit counts those for which an exact weight was found.
    int edges = 0, hit = 0;
    for (const auto& [sex, rows] : {std::pair{"M", std::vector<WeightRow>(std::begin(kMen), std::end(kMen))},
                                    std::pair{"F", std::vector<WeightRow>(std::begin(kWomen), std::end(kWomen))}}) {
        for (const WeightRow& r : rows) {
            // This uses the same 2.545 cm per inch as FeetInchesToCm, rounded: 70 in is 178.15 cm,
            // so 178.
            const int cm = static_cast<int>(r.inches * 2.545 + 0.5);
            // The bands beyond the healthy one step 10 lb at a time. For men of 70 in the
            // thresholds are {120, 130, 140, 174, 184, 194}, so 140 to 174 lb is band 4 and 194.1
            // lb is band 1.
            const float t[6] = {float(r.low - 20), float(r.low - 10), float(r.low),
                                float(r.high),     float(r.high + 10), float(r.high + 20)};
            for (const Edge& e : EdgesAroundHealthy(t, 0.1f)) {
                const float kg = KgForPounds(e.value);
                ++edges;
                if (kg == 0.0f) continue;  // a weight that cannot occur
                ++hit;
                EXPECT_EQ(ClassifyWeightForHeight(kg, cm, sex), e.band)
                    << sex << ' ' << r.inches << " in (" << cm << " cm), " << e.value << " lb";
            }
        }
    }
    // Requiring more than three quarters of the edges to be hit keeps the loop from passing by
    // skipping nearly every weight.
    EXPECT_GT(hit, edges * 3 / 4);
    EXPECT_EQ(ClassifyWeightForHeight(70.0f, 178, "M"), 4);  // 70 in, 154.19 lb
    EXPECT_EQ(ClassifyWeightForHeight(70.0f, 150, "M"), 0);  // 59 in is below the men's table
}

TEST(Classification, WeightForHeightTableEnds) {
    // 157 and 194 cm are the first and last rated heights for men, and 147 and 184 cm for women.
    // "x" and "m" follow the women's ends, so 185 cm is unrated for them although a man of that
    // height is rated.
    struct Case {
        int cm;
        const char* sex;
        bool rated;
    } const cases[] = {
        {156, "M", false}, {157, "M", true}, {194, "M", true}, {195, "M", false},  // 62 to 76 in
        {146, "F", false}, {147, "F", true}, {184, "F", true}, {185, "F", false},  // 58 to 72 in
        {146, "x", false}, {185, "m", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyWeightForHeight(60.0f, c.cm, c.sex) != 0, c.rated) << c.cm << ' ' << c.sex;
}
