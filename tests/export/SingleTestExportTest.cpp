/*
 * Tests the single-test exports against golden files for a simple and a segmental fixture test in
 * metric and imperial units. SPSS writes a header line and one value line, and normal writes head
 * lines and then a result table. Cells counts tabs plus one, so line shapes are compared by number
 * of columns. The remaining tests check which segment columns appear and how empty texts and a
 * missing group are written.
 */
#include "export/SingleTestExport.h"

#include "ExportFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

std::size_t Cells(const std::string& line) { return std::size_t(std::count(line.begin(), line.end(), '\t')) + 1; }

const ExportFormat kGermanMetric {',', true};
const ExportFormat kGermanImperial {',', false};

}  // namespace

TEST(SingleTestExport, GoldenFiles) {
    ExportFixtures f;
    const struct {
        // Bound by reference to the fixture's own tests, so the exports read them in place.
        const CKyrCompleteVavovuTest& test;
        const char* name;
    } tests[] = {{f.Simple, "simple"}, {f.Segmental, "segmental"}};
    for (const auto& [test, name] : tests) {
        const SingleTestViewTexts view = ExportFixtures::ViewOf(test);
        for (const auto& [format, unit] : {std::pair(kGermanMetric, "metric"), std::pair(kGermanImperial, "imperial")}) {
            const std::string stem = std::string("single_") + name + "_" + unit;
            ExpectGolden(SingleTestSpssExport(view, test, format).Bytes(), stem + "_spss.xls");
            ExpectGolden(SingleTestNormalExport(view, test, format).Bytes(), stem + "_normal.xls");
        }
    }
}

TEST(SingleTestSpss, HeaderAndValueLinesAlwaysHaveTheSameCells) {
    ExportFixtures f;
    const SingleTestViewTexts view = ExportFixtures::ViewOf(f.Segmental);
    const std::string text = SingleTestSpssExport(view, f.Segmental, kGermanMetric).Utf8();
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 2u);
    // Two lines, and no line end after the value line.
    EXPECT_NE(text.back(), '\n');
    // Seven identity cells, five grid rows, four segments of 18 and the right arm of 17.
    EXPECT_EQ(Cells(lines[0]), 7u + 5 + 4 * 18 + 17);
    EXPECT_EQ(Cells(lines[1]), Cells(lines[0]));
    EXPECT_NE(lines[0].find("\tRechtes Bein Fett [%]\tRechtes Bein Fettmasse[kg]\t"), std::string::npos);
    // The trunk has a phase column, while the right arm has none, which is why its count is 17
    // against 18.
    EXPECT_NE(lines[0].find("\tRumpf phase"), std::string::npos);
    EXPECT_EQ(lines[0].find("Rechter Arm phase"), std::string::npos);
}

TEST(SingleTestSpss, ARecordOnlyItsOwnColumns) {
    ExportFixtures f;
    CKyrCompleteVavovuTest test = f.Simple;
    // A segment built by MakeSegment(4) serves as the trunk, with its resistance removed. With the
    // grid cleared, the header has seven identity cells and six trunk columns. Those trunk columns
    // directly follow the Trainer cell.
    auto trunk = ExportFixtures::MakeSegment(4);
    trunk->SetResistance(nullptr);
    test.SetTrunkSegment(trunk);
    SingleTestViewTexts view = ExportFixtures::ViewOf(test);
    view.Grid.clear();
    const auto lines = Lines(SingleTestSpssExport(view, test, kGermanMetric).Utf8());
    EXPECT_EQ(Cells(lines[0]), 7u + 6);
    EXPECT_NE(lines[0].find("Trainer\tRumpf Fett [%]"), std::string::npos);
    EXPECT_EQ(Cells(lines[1]), 13u);
}

TEST(SingleTestSpss, PersonWithoutGroupGivesAnEmptyCell) {
    ExportFixtures f;
    CKyrPerson loner;
    loner.SetLastName("Allein");
    CKyrCompleteVavovuTest test = f.Simple;
    test.SetPerson(&loner);
    SingleTestViewTexts view = ExportFixtures::ViewOf(test);
    const auto lines = Lines(SingleTestSpssExport(view, test, kGermanMetric).Utf8());
    // The name cell is the last name, a space, and the empty first name. The person has no group,
    // so the group cell after it is empty.
    EXPECT_EQ(lines[1].rfind("Test 1\tAllein \t\t", 0), 0u) << lines[1];
}

TEST(SingleTestNormal, HeadLinesAndEmptyTexts) {
    ExportFixtures f;
    SingleTestViewTexts view = ExportFixtures::ViewOf(f.Segmental);
    view.Grid.clear();
    view.Info = "Knie\r\nverletzt";
    CKyrCompleteVavovuTest test = f.Segmental;
    // Types 0 to 5 clear every segment. With the grid also empty, the output stops at
    // "Testergebnisse:" without a line end.
    for (int type = 0; type <= 5; ++type) test.SetSegmentOfType(type, nullptr);
    // The empty supervisor still writes "Trainer:\t". The CRLF inside the info becomes two spaces.
    EXPECT_EQ(SingleTestNormalExport(view, test, kGermanMetric).Utf8(),
              "Testname:\tSegmentmessung\nPersonenname:\tÖztürk Jana\nGruppenname:\tStudio Süd\n"
              "Testdatum:\t05.03.2021 14:07:00\nGeburtsdatum:\t03.11.1991\nGeschlecht:\tFrau\n"
              "Trainer:\t\nZusätzliche Info:\tKnie  verletzt\n\nTestergebnisse:");
}

// Rows follow their own segment's records; the header follows the right leg's.
TEST(SingleTestNormal, SegmentRowsFollowTheirOwnRecords) {
    ExportFixtures f;
    const SingleTestViewTexts view = ExportFixtures::ViewOf(f.Segmental);
    const auto lines = Lines(SingleTestNormalExport(view, f.Segmental, kGermanMetric).Utf8());
    // The segment header starts with an empty first cell, the column of the segment names.
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\tFett %", 0) == 0; });
    ASSERT_NE(header, lines.end());
    EXPECT_EQ(Cells(*header), 19u);
    EXPECT_EQ(header->substr(header->size() - 12), "\tPhase Angle");
    // The header is followed by exactly five segment rows, up to the end of the text.
    ASSERT_EQ(lines.end() - header, 6);
    EXPECT_EQ(Cells(header[1]), 19u);            // right leg
    EXPECT_EQ(Cells(header[3]), 18u);            // right arm: no phase record
    // The trunk row passes a stored -999 through as "-999,0" rather than leaving the cell empty.
    EXPECT_EQ(header[5].rfind("Rumpf\t24,3\t6,5\t12,8\t14,0\t240,0\t-999,0\t", 0), 0u) << header[5];
}

TEST(SingleTestNormal, WithoutRightLegRowsHaveNoHeader) {
    ExportFixtures f;
    CKyrCompleteVavovuTest test = f.Segmental;
    test.SetRightLegSegment(nullptr);
    SingleTestViewTexts view = ExportFixtures::ViewOf(test);
    view.Grid.clear();
    for (const ExportFormat& format : {kGermanMetric, kGermanImperial}) {
        const auto lines = Lines(SingleTestNormalExport(view, test, format).Utf8());
        // Without the right leg no segment header is written, so the left leg's row follows
        // directly. This holds in both units, with 14 lines in each.
        EXPECT_EQ(lines[10].rfind("Linkes Bein\t", 0), 0u) << lines[10];
        EXPECT_EQ(lines.size(), 14u);
    }
}
