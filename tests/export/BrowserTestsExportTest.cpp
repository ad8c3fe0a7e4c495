/*
 * Tests the tab-separated export of a list of tests in metric and imperial units: it is compared
 * byte for byte with golden files, and its text is also split into a table and checked cell by
 * cell. Row 0 holds the headers, and each later row is one test in list order. Decimals use ",",
 * and missing values mostly become empty cells. Some columns appear only when a listed test has
 * the matching data.
 */
#include "export/BrowserTestsExport.h"

#include "ExportFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

using TestList = std::vector<const CKyrCompleteVavovuTest*>;

// Every line ends in a TAB, so getline produces no empty cell at the end and the cell count equals
// the number of values. Empty cells in the middle are kept.
std::vector<std::vector<std::string>> Table(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.back(), '\t') << "every line ends with a TAB";
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// A missing header gives a marker text rather than an exception, so a failed comparison names the
// absent column. A bad row index still throws from at().
std::string Cell(const std::vector<std::vector<std::string>>& table, std::size_t row, const std::string& header) {
    const auto& h = table.at(0);
    const auto it = std::find(h.begin(), h.end(), header);
    if (it == h.end()) return "<no column " + header + ">";
    return table.at(row).at(std::size_t(it - h.begin()));
}

}  // namespace

TEST(BrowserTestsExport, GoldenFiles) {
    ExportFixtures f;
    for (const bool metric : {true, false}) {
        const std::string unit = metric ? "metric" : "imperial";
        ExpectGolden(BrowserTestsExport({&f.Simple}, metric).Bytes(), "browser_simple_" + unit + ".xls");
        ExpectGolden(BrowserTestsExport({&f.Simple, &f.Segmental}, metric).Bytes(),
                     "browser_segmental_" + unit + ".xls");
    }
}

TEST(BrowserTestsExport, EveryRowHasTheHeadersCells) {
    ExportFixtures f;
    CKyrCompleteVavovuTest bare = f.Simple;
    // A visceral score of -999 must appear as an empty cell, while the unchanged copy in row 3
    // shows 12.
    bare.SetVisceralScore(-999);
    const auto table = Table(BrowserTestsExport({&bare, &f.Segmental, &f.Simple}, true).Utf8());
    ASSERT_EQ(table.size(), 4u);
    // The header has 19 fixed columns plus the optional groups, and every data row must match that
    // width even when its test lacks those values.
    EXPECT_EQ(table[0].size(), 19u + 9 + 6 + 85);
    for (const auto& row : table) EXPECT_EQ(row.size(), table[0].size());
    EXPECT_EQ(Cell(table, 1, "#"), "1");
    EXPECT_EQ(Cell(table, 3, "#"), "3");
    EXPECT_EQ(Cell(table, 1, "Viszeral"), "");
    EXPECT_EQ(Cell(table, 3, "Viszeral"), "12");
    EXPECT_EQ(Cell(table, 1, "Rumpf r1kHz"), "");  // no segment: empty cells
    // A test with no segment gets empty cells. A segment whose value is -999 prints "-999,0".
    EXPECT_EQ(Cell(table, 2, "Rumpf r1kHz"), "-999,0");
    EXPECT_EQ(Cell(table, 2, "Right Arm Phase Angle"), "");  // no phase record
    EXPECT_EQ(Cell(table, 2, "Torso Phase Angle"), "5,8");
}

// Row 1 is the simple test, row 2 the segmental one.
TEST(BrowserTestsExport, CellRulesMetricAndImperial) {
    const struct {
        bool metric;
        std::size_t row;
        const char* header;
        const char* cell;
    } cases[] = {
        {true, 1, "Gewicht [kg]", "72,5"},
        {true, 1, "Alter", "41,0"},
        {true, 1, "Impedanz [Ohm]", "512,0"},
        {true, 1, "BMR [kcal]", "1673,0"},
        {true, 2, "BMR [kcal]", ""},
        {true, 1, "Knochenmasse [kg]", ""},
        {true, 2, "Brust-Hüftverhältnis", "0,8"},
        {true, 1, "Testdatum", "07.06.2021 14:03"},
        {true, 2, "Geschlecht", "Frau"},
        {true, 2, "Körpertyp", "Athletisch"},
        {true, 1, "Körpertyp", "Standard"},
        {true, 2, "Balance Armmuskelmasse", "-1,0"},
        {false, 2, "Gewicht [lbs]", "154,2"},
        {false, 1, "Größe", "5' 11\""},
        {false, 2, "Größe", "6' 0\""},
        {false, 1, "Knochenmasse [lbs]", ""},
        {false, 2, "Rechtes Bein Fettmasse", "2,5"},  // segment masses stay in kg
        {false, 2, "Impedanz [Ohm]", "540,0"},
        {false, 2, "BMI", "21,0"},
    };
    ExportFixtures f;
    const auto metric = Table(BrowserTestsExport({&f.Simple, &f.Segmental}, true).Utf8());
    const auto imperial = Table(BrowserTestsExport({&f.Simple, &f.Segmental}, false).Utf8());
    for (const auto& c : cases)
        EXPECT_EQ(Cell(c.metric ? metric : imperial, c.row, c.header), c.cell) << c.header << " row " << c.row;
}

TEST(BrowserTestsExport, MissingValuesNeverBreakTheTable) {
    ExportFixtures f;
    CKyrPerson loner;  // no group
    loner.SetLastName("=Allein");
    CKyrCompleteVavovuTest odd = f.Segmental;
    odd.SetPerson(&loner);
    odd.SetHipCircum(0);
    odd.SetWeight(-999.0);
    odd.SetHeight(-999.0);
    odd.SetSupervisor("Tab\there");
    // The trunk is replaced by a copy, so clearing its resistance leaves the fixture's segment
    // unchanged.
    auto trunk = std::make_shared<CKyrSegmentVavovuTest>(*odd.TrunkSegment);
    trunk->SetResistance(nullptr);
    odd.SetTrunkSegment(trunk);
    for (const bool metric : {true, false}) {
        const auto table = Table(BrowserTestsExport({&odd}, metric).Utf8());
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[1].size(), table[0].size());
        // A name starting with "=" gets a leading apostrophe and shows a trailing space. Below, a
        // TAB inside a value turns into a space, a zero hip circumference leaves the ratio empty,
        // and -999 weight or height is printed as "-999,0".
        EXPECT_EQ(Cell(table, 1, "Personenname"), "'=Allein ");
        EXPECT_EQ(Cell(table, 1, "Gruppenname"), "");
        EXPECT_EQ(Cell(table, 1, "Brust-Hüftverhältnis"), "");
        EXPECT_EQ(Cell(table, 1, metric ? "Gewicht [kg]" : "Gewicht [lbs]"), "-999,0");
        EXPECT_EQ(Cell(table, 1, metric ? "Größe [cm]" : "Größe"), "-999,0");
        EXPECT_EQ(Cell(table, 1, "Trainer"), "Tab here");
        // With the only trunk lacking resistances, the trunk resistance columns are left out of
        // the header altogether.
        EXPECT_EQ(Cell(table, 0, "Rumpf r1kHz"), "<no column Rumpf r1kHz>");  // trunk without resistances
    }
}

TEST(BrowserTestsExport, EmptyListGivesTheHeaderOnly) {
    const std::string text = BrowserTestsExport({}, true).Utf8();
    // An empty list gives one line: the 19 fixed headers, each closed by a TAB, and no optional
    // columns.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 19);
}

TEST(BrowserTestsExport, NoTrunkNoSegmentColumns) {
    ExportFixtures f;
    CKyrCompleteVavovuTest limbs = f.Segmental;
    limbs.SetTrunkSegment(nullptr);
    const auto table = Table(BrowserTestsExport({&limbs}, true).Utf8());
    // Removing the trunk drops the trunk-dependent groups, leaving 8 optional columns.
    EXPECT_EQ(table[0].size(), 19u + 8);  // every optional column but the visceral score
}
