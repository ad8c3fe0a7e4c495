/*
 * Checks how single measurements are sorted into status numbers and how the page list of a test is
 * built from its values and statuses. ExpectAll runs one rule over value and status pairs, and the
 * status tests pin each rule at and just beside its limits. The fixture-based tests pass a whole
 * test through ClassifyAll and then SingleTestPages, so page visibility and icons depend on both
 * steps.
 */
#include "AnalysisFixture.h"
#include "analysis/SingleTestPages.h"
#include "analysis/SingleTestStatus.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double value;
    int status;
};

// Takes a plain function pointer so one helper serves every single-value rule; the streamed name
// and value make a failing EXPECT_EQ name the rule and input, and the loop still checks the
// remaining cases.
void ExpectAll(const char* what, int (*rule)(double), std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(rule(c.value), c.status) << what << " " << c.value;
}

// All four rules give 7 outside their plausible range: BMI below 10 or from 50, BMR above 20920 kJ
// or at 418 and below, impedance below 150 or above 900, visceral 0 or from 60.
TEST(SingleTestStatus, BoundariesOfTheSingleValueRules) {
    // 18.4 gives 0 and 18.5 gives 3, so each lower limit belongs to the band above it; the same
    // holds at 25, 30, 35 and 40.
    ExpectAll("BMI", BmiStatus,
              {{18.4, 0}, {18.5, 3}, {24.9, 3}, {25.0, 2}, {29.9, 2}, {30.0, 4}, {34.9, 4}, {35.0, 5},
               {39.9, 5}, {40.0, 6}, {49.9, 6}, {9.9, 7}, {10.0, 0}, {50.0, 7}});
    // 20920 kJ are 5000 kcal, 20921 kJ a little more; 418 kJ are 99.9 kcal.
    ExpectAll("BMR", BmrStatus,
              {{20920, 0}, {20921, 7}, {418, 7}, {419, 6}, {2100, 5}, {3200, 4}, {4218, 3}, {8436, 2},
               {11600, 1}, {14700, 0}});
    // ImpedanceStatus takes an int, so a captureless lambda adapts it to the int(*)(double) that
    // ExpectAll wants; the values are whole, so the cast loses nothing.
    ExpectAll("impedance", [](double v) { return ImpedanceStatus(int(v)); },
              {{149, 7}, {150, 0}, {199, 0}, {200, 1}, {275, 2}, {325, 3}, {599, 3}, {600, 4}, {675, 5},
               {800, 6}, {900, 6}, {901, 7}});
    ExpectAll("visceral", [](double v) { return VisceralStatus(int(v)); },
              {{12, 3}, {13, 6}, {1, 3}, {59, 6}, {0, 7}, {60, 7}});
}

TEST(SingleTestStatus, FatByTheLimitsOfSexAndAge) {
    // Man of 30: 0, 8, 20, 25; woman of 45: 0, 23, 34, 40.
    const struct {
        const char* sex;
        int age;
        double fat;
        int status;
    } cases[] = {{"M", 30, 0, 0},  {"M", 30, 7.9, 0},  {"M", 30, 8, 3},   {"M", 30, 20, 4}, {"M", 30, 25, 6},
                 {"M", 30, 49.9, 6}, {"M", 30, 50, 7}, {"M", 30, -1, 7},  {"F", 45, 23, 3}, {"F", 45, 22.9, 0},
                 {"F", 45, 34, 4}, {"F", 45, 40, 6},   {"F", 45, 55, 7}};
    for (const auto& c : cases) EXPECT_EQ(FatStatus(c.fat, c.sex, c.age), c.status) << c.sex << c.age << " " << c.fat;
}

TEST(SingleTestStatus, MetabolicAgeAroundTheAge) {
    const struct {
        int metabolic, age, status;
    } cases[] = {{14, 20, 1}, {15, 20, 3}, {25, 20, 3}, {26, 20, 5}, {50, 20, 5}, {51, 20, 7}, {11, 20, 7},
                 // Age 10: low 12, high 15.
                 {12, 10, 3}, {15, 10, 3}, {16, 10, 5}};
    // At age 20 the band giving 3 runs from 15 to 25 and the one giving 5 from 26 to 50; 14 gives
    // 1 but 11 gives 7, so there is an outer limit below as well.
    for (const auto& c : cases)
        EXPECT_EQ(MetabolicAgeStatus(c.metabolic, c.age), c.status) << c.metabolic << " at " << c.age;
}

// Each case divides two numbers that land on or beside a limit, so the result depends on how the
// quotient is rounded before it is compared.
TEST(SingleTestStatus, RatiosAreComparedInSinglePrecision) {
    // Men: 0.4, 0.5, 1.0, 1.15, 1.25.
    EXPECT_EQ(WaistHipRatioStatus(40, 100, "M"), 1);
    EXPECT_EQ(WaistHipRatioStatus(115, 100, "M"), 6);
    EXPECT_EQ(WaistHipRatioStatus(125, 100, "M"), 6);
    EXPECT_EQ(WaistHipRatioStatus(126, 100, "M"), 7);
    EXPECT_EQ(WaistHipRatioStatus(85, 100, "F"), 5);
    EXPECT_EQ(MuscleMassStatus(45, 50), 3);    // exactly 90 %
    EXPECT_EQ(MuscleMassStatus(48, 50), 5);    // 96 %
    EXPECT_EQ(MuscleMassStatus(43.9, 100), 7);
    EXPECT_EQ(MuscleMassStatus(44, 100), 0);
    // Hydration of a man: normal 50 to 65.
    EXPECT_EQ(HydrationStatus(35, 70, "M"), 3);   // 50 %
    EXPECT_EQ(HydrationStatus(34.3, 70, "M"), 6); // 49 %
    EXPECT_EQ(HydrationStatus(52.5, 70, "M"), 0); // 75 %
    // 60 of 70 is about 85.7 %, above the last band.
    EXPECT_EQ(HydrationStatus(60, 70, "M"), 7);
    EXPECT_EQ(HydrationStatus(31.5, 70, "F"), 3); // 45 % is normal for a woman
}

TEST(SingleTestStatus, MissingQuantitiesGetNoIcon) {
    AnalysisFixture f;
    f.MakeSimple();
    f.test->SetWeight(kNoValueD);
    f.test->SetFatPercent(kNoValueD);
    const SingleTestStatus s = ClassifyAll(*f.test);
    for (int status : {s.Fat, s.Bmi, s.Bmr, s.Impedance, s.Hydration, s.WaistHipRatio, s.MetabolicAge,
                       s.Visceral, s.MuscleMass})
        EXPECT_EQ(status, kNoStatus);
}

TEST(SingleTestStatus, ClassifyAllUsesThePersonsSex) {
    AnalysisFixture f;
    // ClassifyAll reads the sex from f.person, so switching it flips the fat status from 0 to 3
    // without touching the test.
    f.person.SetSex("F");
    f.test->SetFatPercent(15);  // too little for a woman under 40, healthy for a man
    EXPECT_EQ(ClassifyAll(*f.test).Fat, 0);
    f.person.SetSex("M");
    EXPECT_EQ(ClassifyAll(*f.test).Fat, 3);
}

TEST(SingleTestPages, VisibilityFollowsTheValuesTheTestHas) {
    AnalysisFixture f;
    auto pages = SingleTestPages(*f.test, ClassifyAll(*f.test));
    ASSERT_EQ(pages.size(), size_t(kSingleTestPageCount));
    for (int i = 0; i < kSegmentalPage; ++i) EXPECT_TRUE(pages[i].Visible) << pages[i].Caption;
    EXPECT_FALSE(pages[kSegmentalPage].Visible);
    EXPECT_TRUE(pages[kMuscleMassBalancePage].Visible);
    EXPECT_EQ(pages[kFatPercentPage].ImageIndex, 3);
    EXPECT_EQ(pages[kImpedancePage].ImageIndex, 3);
    EXPECT_EQ(pages[kFatMassPage].ImageIndex, -1);
    EXPECT_EQ(pages[kEcwIcwPage].ImageIndex, -1);

    f.AddSegments();
    EXPECT_TRUE(SingleTestPages(*f.test, ClassifyAll(*f.test))[kSegmentalPage].Visible);

    // MakeSimple leaves the test without the quantities of the eight pages checked next, which
    // therefore hide.
    f.MakeSimple();
    pages = SingleTestPages(*f.test, ClassifyAll(*f.test));
    for (int hidden : {kImpedancePage, kBmiPage, kBmrPage, kVisceralPage, kMetabolicAgePage, kWaistHipRatioPage,
                       kEcwIcwPage, kMuscleMassPage})
        EXPECT_FALSE(pages[hidden].Visible) << pages[hidden].Caption;
    for (int shown : {kFatPercentPage, kFatMassPage, kBodyWaterPage, kHydrationPage, kMuscleMassBalancePage})
        EXPECT_TRUE(pages[shown].Visible) << pages[shown].Caption;
}

TEST(SingleTestPages, AnImpedanceOfOneCountsAsNone) {
    AnalysisFixture f;
    // An impedance of exactly 1 counts as no value: the page hides and gets no icon.
    f.test->SetImpedance(1);
    const auto pages = SingleTestPages(*f.test, ClassifyAll(*f.test));
    EXPECT_FALSE(pages[kImpedancePage].Visible);
    EXPECT_EQ(pages[kImpedancePage].ImageIndex, -1);
}

TEST(SingleTestPages, CaptionsInTheOrderReportsSelectThem) {
    AnalysisFixture f;
    const auto pages = SingleTestPages(*f.test, ClassifyAll(*f.test));
    // Indices 0, 4, 9 and 12 pin the page order; PageNote gives the BMI page a note and the
    // visceral page none.
    EXPECT_EQ(pages[0].Caption, "Impedanz");
    EXPECT_EQ(pages[4].Caption, "BMI");
    EXPECT_EQ(pages[9].Caption, "Brust-Hüft Verhältnis");
    EXPECT_EQ(pages[12].Caption, "Segmentale Analyse");
    EXPECT_NE(PageNote(kBmiPage), "");
    EXPECT_EQ(PageNote(kVisceralPage), "");
}

}  // namespace
