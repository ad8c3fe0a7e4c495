/*
 * Checks the rows FillAttributeGrid builds from the fixture's test: the full list in metric units,
 * the shorter list of a simple analyser, imperial units, the locale's decimal separator and the
 * dash for missing fixed values. The second argument selects metric units when true, pounds and
 * feet when false.
 */
#include "AnalysisFixture.h"
#include "analysis/AttributeGrid.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<GridRow>;

void ExpectRows(const Rows& actual, const Rows& expected) {
    // The sizes are asserted first, so the loop never indexes past either list; each mismatch
    // names its row.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].Label, expected[i].Label) << "row " << i;
        EXPECT_EQ(actual[i].Value, expected[i].Value) << "row " << i;
    }
}

TEST(AttributeGrid, EveryValueOfACompleteTest) {
    AnalysisFixture f;
    // The first row is the header. Hydration 58.6 and ECW / TBW 41.5 match the fixture's 41 over
    // 70 and 17 over 41, in percent.
    ExpectRows(FillAttributeGrid(*f.test, true),
               {{"Attribut", "Wert"},
                {"Alter", "30"},
                {"Geschlecht", "Mann"},
                {"Körpertyp", "Standard"},
                {"Fett %", "18.5"},
                {"Impedanz [Ohms]", "480"},
                {"BMI [kg/m²]", "22.9"},
                {"BMR [kcal]", "1673"},
                {"Gewicht [kg]", "70.0"},
                {"Größe [cm]", "175"},
                {"Fettmasse [kg]", "13.0"},
                {"Fettfreie Masse [kg]", "57.0"},
                {"TBW [kg]", "41.0"},
                {"Wassereinlagerung [%]", "58.6"},
                {"Viszerales Fett", "6"},
                {"Metabolisches Alter", "28"},
                {"Brust [cm]", "82.0"},
                {"Hüfte [cm]", "96.0"},
                {"Knochenmasse [kg]", "3.1"},
                {"Muskelmasse [kg]", "54.0"},
                {"Rohrer's Index", "13.0"},
                {"Extra Zellular (ECW) [kg]", "17.0"},
                {"Intra Zellular (ICW) [kg]", "24.0"},
                {"ECW / TBW [%]", "41.5"}});
}

// Without impedance, BMI and BMR the rows move up and three empty rows stay at
// the end, where the analysis export reads them as they are.
TEST(AttributeGrid, WithoutImpedanceBmiAndBmrThreeEmptyRowsRemain) {
    AnalysisFixture f;
    f.MakeSimple();
    // The visceral score is set again after MakeSimple cleared it, so its row is present and ends
    // the filled rows.
    f.test->SetVisceralScore(7);
    // An impedance of 1 is expected to drop the impedance row, just as no value does.
    f.test->SetImpedance(1);  // the models without a whole-body impedance
    const Rows rows = FillAttributeGrid(*f.test, true);
    // There are twelve filled rows, header included, and three empty ones. With impedance, BMI and
    // BMR gone, weight moves up from row 8 to row 5.
    ASSERT_EQ(rows.size(), size_t(15));
    EXPECT_EQ(rows[4].Label, "Fett %");
    EXPECT_EQ(rows[5].Label, "Gewicht [kg]");
    EXPECT_EQ(rows[10].Label, "Wassereinlagerung [%]");
    EXPECT_EQ(rows[11].Label, "Viszerales Fett");
    for (size_t i = 12; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Label, "") << i;
        EXPECT_EQ(rows[i].Value, "") << i;
    }
}

TEST(AttributeGrid, ImperialUnitsButCircumferencesInCentimetres) {
    AnalysisFixture f;
    // 170 cm is some 66.9 inches, which the grid writes as 5' 7".
    f.test->SetHeight(170);
    const Rows rows = FillAttributeGrid(*f.test, false);
    EXPECT_EQ(rows[8].Label, "Gewicht [lbs]");
    // Row 8 shows the fixture's 70 kg as 154.2 lbs, while the circumference in row 16 stays in
    // centimetres.
    EXPECT_EQ(rows[8].Value, "154.2");
    EXPECT_EQ(rows[9].Label, "Größe");
    EXPECT_EQ(rows[9].Value, "5' 7\"");
    EXPECT_EQ(rows[10].Label, "Fettmasse [lbs]");
    EXPECT_EQ(rows[16].Label, "Brust [cm]");
    EXPECT_EQ(rows[16].Value, "82.0");
    EXPECT_EQ(rows[19].Label, "Muskelmasse [lbs]");
    EXPECT_EQ(rows[19].Value, "118.9");
}

TEST(AttributeGrid, NumbersTakeTheSystemsDecimalSeparator) {
    AnalysisFixture f;
    GermanNumbers german;
    // The test is skipped where the German number format cannot be switched on.
    if (!german.Active()) GTEST_SKIP() << "no German locale";
    const Rows rows = FillAttributeGrid(*f.test, false);
    EXPECT_EQ(rows[8].Value, "154,2");
    EXPECT_EQ(rows[4].Value, "18,5");
}

// Rows that every test has still never show the no-value mark as a number.
TEST(AttributeGrid, MissingValuesOfTheFixedRowsAreDashed) {
    AnalysisFixture f;
    f.test->SetWeight(kNoValueD);
    f.test->SetHeight(kNoValueD);
    f.test->SetTBW(kNoValueD);
    // Both unit systems are checked, since the weight and height rows are formatted differently in
    // each.
    for (bool metric : {true, false}) {
        const Rows rows = FillAttributeGrid(*f.test, metric);
        for (const GridRow& row : rows) EXPECT_EQ(row.Value.find("999"), std::string::npos) << row.Label;
        // Rows 8 and 9 are weight and height; row 13 is the hydration built from TBW.
        EXPECT_EQ(rows[8].Value, "-");
        EXPECT_EQ(rows[9].Value, "-");
        EXPECT_EQ(rows[13].Value, "-");  // hydration
    }
}

}  // namespace
