/*
 * Checks the tab-separated comparison table that ComparisonExport builds from a title, a list of
 * tests, a number format and a style flag. The first test compares whole files against golden
 * files, in metric and imperial units. The others pin down smaller rules with exact text: optional
 * columns, how the header ends, an empty list, and a test without an owner.
 */
#include "export/ComparisonExport.h"

#include "ExportFixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Comma as the decimal separator; the flag picks kilograms (true) or pounds (false), as the kg and
// lbs headers below show.
const ExportFormat kGermanMetric {',', true};
const ExportFormat kGermanImperial {',', false};

// Drops everything up to and including the first line break; with no break, find gives npos and
// npos + 1 wraps to 0, so the whole text is returned.
std::string WithoutTitle(const std::string& text) { return text.substr(text.find('\n') + 1); }

}  // namespace

TEST(ComparisonExport, GoldenFiles) {
    ExportFixtures f;
    const std::vector<CKyrCompleteVavovuTest*> tests {&f.Segmental, &f.Simple};
    for (const auto& [format, unit] : {std::pair(kGermanMetric, "metric"), std::pair(kGermanImperial, "imperial")}) {
        const std::string stem = std::string("comparison_") + unit;
        // Style flag true is the normal style, which starts with a title line; false is the SPSS
        // style, which has none.
        const ExportText normal = ComparisonExport("Studio Süd", tests, format, true);
        const ExportText spss = ComparisonExport("Studio Süd", tests, format, false);
        ExpectGolden(normal.Bytes(), stem + "_normal.xls");
        ExpectGolden(spss.Bytes(), stem + "_spss.xls");
        // The two styles differ only in that title line.
        EXPECT_EQ(WithoutTitle(normal.Utf8()), spss.Utf8());
    }
}

// Two tests of which only the second has a visceral rating.
TEST(ComparisonExport, OptionalColumnsAppearForTheWholeSet) {
    ExportFixtures f;
    CKyrCompleteVavovuTest first = f.Simple, second = f.Simple;
    // The first test loses the visceral score, BMR, BMI and weight, while the copy keeps them all.
    first.SetVisceralScore(kNoValue);
    first.SetBMR(kNoValueD);
    first.SetBMI(kNoValueD);
    first.SetWeight(kNoValueD);
    const std::vector<CKyrCompleteVavovuTest*> tests {&first, &second};
    // Because the second test has BMI, BMR and visceral values, those columns appear for both
    // rows, and the first row leaves their cells empty.
    EXPECT_EQ(ComparisonExport("Sammeltopf", tests, kGermanImperial, true).Utf8(),
              "Sammeltopf Vergleich:\n"
              "#\tBesitzer\tTestdatum\tFett %\tFettmasse (lbs)\tFettfreie Masse (lbs)\tGewicht (lbs)\tBMI\t"
              "TBW (lbs)\tBMR (kcal)\tImpedanz (Ohm)\tViszeral\t\n"
              "1\tMüller Max\t07.06.2021 14:03:22\t18,3\t29,2\t130,4\t-999,0\t\t95,4\t\t512,0\t\t\n"
              "2\tMüller Max\t07.06.2021 14:03:22\t18,3\t29,2\t130,4\t159,6\t22,4\t95,4\t1673,0\t512,0\t12\t");
}

TEST(ComparisonExport, HeaderEndsWithoutTabOnlyAfterICW) {
    ExportFixtures f;
    std::vector<CKyrCompleteVavovuTest*> tests {&f.Segmental};
    std::string text = ComparisonExport("Anna", tests, kGermanMetric, false).Utf8();
    // A segmental test's header ends at ICW with no trailing tab, while the data row still ends in
    // a tab.
    EXPECT_TRUE(text.substr(0, text.find('\n')).ends_with("\tECW (kg)\tICW (kg)")) << text;
    EXPECT_EQ(text.back(), '\t');
    // Without a visceral score, the simple test's header stops after the impedance column and
    // keeps its tab.
    f.Simple.SetVisceralScore(kNoValue);
    tests = {&f.Simple};
    text = ComparisonExport("Anna", tests, kGermanMetric, false).Utf8();
    EXPECT_TRUE(text.substr(0, text.find('\n')).ends_with("\tImpedanz (Ohm)\t")) << text;
}

TEST(ComparisonExport, EmptySetAndOwnerlessTest) {
    const std::vector<CKyrCompleteVavovuTest*> none;
    // An empty list in SPSS style gives only the header, with no title and no line break.
    EXPECT_EQ(ComparisonExport("Suche", none, kGermanMetric, false).Utf8(),
              "#\tBesitzer\tTestdatum\tFett %\tFettmasse (kg)\tFettfreie Masse (kg)\tGewicht (kg)\tBMI\tTBW (kg)\t"
              "BMR (kcal)\tImpedanz (Ohm)\t");
    ExportFixtures f;
    CKyrCompleteVavovuTest lost = f.Simple;
    lost.SetPerson(nullptr);
    const std::vector<CKyrCompleteVavovuTest*> tests {&lost};
    // A title starting with '=' comes out with an apostrophe in front, so a spreadsheet takes it
    // as text, not a formula.
    const std::string text = ComparisonExport("=Suche", tests, kGermanMetric, true).Utf8();
    EXPECT_EQ(text.rfind("'=Suche Vergleich:\n", 0), 0u) << text;
    // A test with no person leaves the owner cell empty between the number and the date.
    EXPECT_NE(text.find("\n1\t\t07.06.2021"), std::string::npos) << text;
}
