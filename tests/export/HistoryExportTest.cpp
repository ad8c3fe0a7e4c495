/*
 * Tests the history exports of one person, SPSS and normal, built from HistoryViewTexts and a list
 * of test pointers. The History fixture adds to ExportFixtures a copy of the segmental test moved
 * to Max and redated, plus view texts with segment rows. Cells splits a line at every tab, and
 * IndexOf finds a header title, so values can be checked by column. Checking by title means the
 * tests do not depend on exact positions.
 */
#include "export/HistoryExport.h"

#include "ExportFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

// Empty cells are kept: "a\t\tb\t" gives {"a", "", "b", ""}. A trailing tab therefore shows up as
// an empty last cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        cells.push_back(line.substr(start, tab - start));
    cells.push_back(line.substr(start));
    return cells;
}

// Returns cells.size() when the cell is absent, which the tests use to assert that a column is
// missing.
std::size_t IndexOf(const std::vector<std::string>& cells, const std::string& cell) {
    return std::size_t(std::find(cells.begin(), cells.end(), cell) - cells.begin());
}

const ExportFormat kGermanMetric {',', true};
const ExportFormat kGermanImperial {',', false};

// Max's history: the simple test, then the segmental one taken by him.
struct History : ExportFixtures {
    // Members are initialized in declaration order, so Later exists before Tests takes its
    // address. Simple and Segmental come from the base class and exist before both.
    CKyrCompleteVavovuTest Later = Segmental;
    std::vector<CKyrCompleteVavovuTest*> Tests {&Simple, &Later};
    HistoryViewTexts View;

    History() {
        Later.SetPerson(Max);
        Later.SetCreated(platform::EncodeDateTime(2021, 9, 1, 8, 30, 0));
        View.PersonTested = "Müller Max";
        View.Count = "2";
        View.DateBirth = "12.05.1980";
        View.Sex = "Mann";
        View.SegmentalShown = true;
        // The first row carries the test number and date. Each following row gives a segment name
        // and its fat percentage in the view's own text.
        View.SegmentRows = {{"2", "01.09.2021 08:30:00", ""},
                            {"", "Rechtes Bein", "20,3 %"},
                            {"", "Linkes Bein", "21,3 %"},
                            {"", "Rechter Arm", "22,3 %"},
                            {"", "Linker Arm", "23,3 %"},
                            {"", "Rumpf", "24,3 %"}};
    }
};

}  // namespace

TEST(HistoryExport, GoldenFiles) {
    History h;
    // Each format gives both exports, with golden file names built from the unit word.
    for (const auto& [format, unit] : {std::pair(kGermanMetric, "metric"), std::pair(kGermanImperial, "imperial")}) {
        const std::string stem = std::string("history_") + unit;
        ExpectGolden(HistorySpssExport(h.View, h.Tests, format).Bytes(), stem + "_spss.xls");
        ExpectGolden(HistoryNormalExport(h.View, h.Tests, format).Bytes(), stem + "_normal.xls");
    }
}

TEST(HistorySpss, OptionalColumnsFollowTheWholeHistory) {
    History h;
    const auto lines = Lines(HistorySpssExport(h.View, h.Tests, kGermanMetric).Utf8());
    ASSERT_EQ(lines.size(), 3u);
    const auto header = Cells(lines[0]);
    // Fifteen fixed, six optional and 25 segment columns, each cell ended by a TAB.
    EXPECT_EQ(header.size(), 15u + 6 + 25 + 1);
    EXPECT_EQ(header.back(), "");
    const auto first = Cells(lines[1]), second = Cells(lines[2]);
    EXPECT_EQ(first.size(), header.size());
    EXPECT_EQ(second.size(), header.size());
    // An optional column appears when any test of the history has the value. A test without it
    // gets an empty cell: Viszeral is set only on the first test, metabolic age only on the
    // second.
    EXPECT_EQ(first[IndexOf(header, "Viszeral")], "12");
    EXPECT_EQ(second[IndexOf(header, "Viszeral")], "");
    EXPECT_EQ(first[IndexOf(header, "Metabolisches Alter")], "");
    EXPECT_EQ(second[IndexOf(header, "Metabolisches Alter")], "25,0");
    EXPECT_EQ(second[IndexOf(header, "Brust-Hüftverhältnis")], "0,8");
    EXPECT_EQ(first[IndexOf(header, "Right Leg Body Fat Percentage")], "");
    EXPECT_EQ(second[IndexOf(header, "Trunk Impedance")], "240,0");
    // The identity texts repeat on every line.
    EXPECT_EQ(std::vector(first.begin() + 1, first.begin() + 6), std::vector(second.begin() + 1, second.begin() + 6));
    EXPECT_EQ(first[2], "Studio Süd");
}

TEST(HistorySpss, WithoutOptionalValuesOnlyTheFixedColumns) {
    History h;
    CKyrCompleteVavovuTest plain = h.Simple;
    plain.SetVisceralScore(kNoValue);
    auto trunkless = h.Later;
    trunkless.SetTrunkSegment(nullptr);  // limbs alone give no segment columns
    std::vector<CKyrCompleteVavovuTest*> tests {&plain};
    // With only the plain test and no visceral score, no optional column remains: 15 fixed cells
    // plus the empty one after the last tab.
    EXPECT_EQ(Cells(Lines(HistorySpssExport(h.View, tests, kGermanMetric).Utf8())[0]).size(), 16u);
    tests.push_back(&trunkless);
    const auto header = Cells(Lines(HistorySpssExport(h.View, tests, kGermanMetric).Utf8())[0]);
    EXPECT_EQ(header.size(), 16u + 5);
    // The trunkless test brings five optional columns and no segment columns. Viszeral is absent
    // because neither test has it, so IndexOf returns the size.
    EXPECT_EQ(IndexOf(header, "Viszeral"), header.size());
}

TEST(HistoryExport, AnEmptyHistoryGivesTheHeaderOnly) {
    History h;
    const std::vector<CKyrCompleteVavovuTest*> none;
    // With no tests, SPSS still writes its header with a line end, and still has 16 cells counting
    // the empty one after the final tab.
    const std::string spss = HistorySpssExport(h.View, none, kGermanMetric).Utf8();
    EXPECT_EQ(std::count(spss.begin(), spss.end(), '\n'), 1);
    EXPECT_EQ(spss.rfind("#\tPersonenname\tGruppenname\tTestzählung\t", 0), 0u) << spss;
    EXPECT_EQ(Cells(spss.substr(0, spss.size() - 1)).size(), 16u);
    h.View.SegmentalShown = false;
    // The normal export of an empty history is the head lines and the table header, with no
    // trailing tab or line end. The group cell is empty, and the segments part is left out because
    // SegmentalShown is false.
    EXPECT_EQ(HistoryNormalExport(h.View, none, kGermanMetric).Utf8(),
              "Personenname:\tMüller Max\nGruppenname:\t\nTestzählung:\t2\nGeburtsdatum:\t12.05.1980\n"
              "Geschlecht:\tMann\nVergangenheitsdaten der Tests:\n"
              "#\tTestdatum\tFett %\tFettmasse (kg)\tFettfreie Masse (kg)\tGewicht (kg)\tBMI\tTBW (kg)\t"
              "BMR (kcal)\tImpedanz (Ohm)\tViszeral\tMetabolisches Alter\tBrust-Hüftverhältnis\t"
              "Muskelmasse (kg)\tECW (kg)\tICW (kg)");
}

TEST(HistoryNormal, TableLinesEndWithATabAndSegmentsFollow) {
    History h;
    const std::string text = HistoryNormalExport(h.View, h.Tests, kGermanImperial).Utf8();
    EXPECT_NE(text.back(), '\n');
    const auto lines = Lines(text);
    // The lines are six head lines, the table header, two test rows, "Segments:", and the six
    // segment rows.
    ASSERT_EQ(lines.size(), 6u + 1 + 2 + 1 + 6);
    EXPECT_NE(lines[6].find("\tGewicht (lbs)\t"), std::string::npos);
    EXPECT_EQ(lines[7],
              "1\t07.06.2021 14:03:22\t18,3\t29,2\t130,4\t159,6\t22,4\t95,4\t1673,0\t512,0\t12\t\t\t\t\t\t");
    EXPECT_EQ(lines[9], "Segments:");
    EXPECT_EQ(lines[11], "\tRechtes Bein\t20,3 %");
}

TEST(HistoryNormal, TextsNeverShiftTheColumns) {
    History h;
    h.View.PersonTested = "Müller\tMax";
    h.View.SegmentRows = {{"", "=Rumpf", "-1,0 %"}};
    const auto lines = Lines(HistoryNormalExport(h.View, h.Tests, kGermanMetric).Utf8());
    // The tab inside the name becomes a space. In the segment row "=Rumpf" gets the apostrophe
    // while "-1,0 %" stays as a number.
    EXPECT_EQ(lines[0], "Personenname:\tMüller Max");
    EXPECT_EQ(lines.back(), "\t'=Rumpf\t-1,0 %");
}

// A waist without a usable hip gives an empty ratio cell, never inf or nan.
TEST(HistoryExport, RatioWithoutHipIsEmpty) {
    History h;
    // Both a zero hip and the missing-value code are tried on the second test.
    for (const double hip : {0.0, kNoValueD}) {
        h.Later.SetHipCircum(hip);
        const auto spss = Lines(HistorySpssExport(h.View, h.Tests, kGermanMetric).Utf8());
        const auto header = Cells(spss[0]);
        EXPECT_EQ(Cells(spss[2])[IndexOf(header, "Brust-Hüftverhältnis")], "") << hip;
        const auto normal = Lines(HistoryNormalExport(h.View, h.Tests, kGermanMetric).Utf8());
        // normal[8] is the second test row. Cell 12 is the ratio, and cell 11 checks that the
        // metabolic age next to it stays in its column.
        EXPECT_EQ(Cells(normal[8])[12], "") << hip;
        EXPECT_EQ(Cells(normal[8])[11], "25,0");
    }
}
